// The driver's dialogs under scripted operators: the Settings dialog on the virtual board with
// the real kernel driver (video_dialogs_test.cpp has the others), and the register help viewer over
// help files in the system directory (the viewer runs from the driver's sources linked into this
// test, with the templates in this program's resource block).
#include "driver_dialogs.h"
#include "board_fixture.h"

#include "platform/dialog_script.h"
#include "win32/dialog_box.h"
#include "win32/dialogs.h"
#include "win32/files.h"

#include <fstream>
#include <string>
#include <vector>

namespace capdrv_test {
namespace {

// Gathers the text of each item of a list control in display order, so a test can compare a
// topic's whole contents with one vector.
std::vector<std::string> texts(const platform::DialogControl* list) {
    std::vector<std::string> out;
    for (const auto& item : list->items()) {
        out.push_back(item.text);
    }
    return out;
}

// The help viewer looks for bt878.txt in this directory, as the caption of its "absent" message
// shows, so the help tests write and remove the file here.
std::filesystem::path system_directory() {
    char directory[MAX_PATH] = {};
    GetSystemDirectoryA(directory, MAX_PATH);
    return directory;
}

// Each test gets its own headless host, installed by scope_ for the fixture's lifetime; host_ is
// declared first, so it is built before scope_ takes it.
class DriverDialogs : public DriverFixture {
protected:
    std::shared_ptr<platform::HeadlessDialogHost> host_ =
        std::make_shared<platform::HeadlessDialogHost>();
    platform::ScopedDialogHost scope_{host_};
};

// The same host arrangement as DriverDialogs, over the board fixture, so the Settings dialog runs
// against the real kernel driver.
class SettingsOnBoard : public OnBoard {
protected:
    std::shared_ptr<platform::HeadlessDialogHost> host_ =
        std::make_shared<platform::HeadlessDialogHost>();
    platform::ScopedDialogHost scope_{host_};
};

TEST_F(SettingsOnBoard, ShowsTheChipAndTheStoredFormatAndAnswersQueriesWithoutShowing) {
    // Stored before any channel opens, so the first open reads them from the per-user key.
    set_user_value(0, "Format", 4);
    set_user_value(0, "Width", 384);
    set_user_value(0, "Height", 288);
    set_user_value(0, "Brightness", 192);
    set_user_value(0, "Connector", 1);
    {
        // A query shows nothing.
        Channel out(u"MSVIDEO", VIDEO_EXTERNALOUT);
        ASSERT_TRUE(out.ok());
        // A query answers 0 without building the dialog, so no run is recorded; the channel closes
        // at the end of the block, before connect.
        EXPECT_EQ(out.send(DVM_DIALOG, 0, VIDEO_DLG_QUERY), 0);
        EXPECT_TRUE(host_->runs().empty());
    }
    connect();

    std::vector<std::pair<int, std::string>> shown;
    // Reads the eight controls in a fixed order, then checks that Help (id 9) leaves the dialog
    // open before OK ends it.
    host_->on(tarvovfw::kSettingsTemplate, [&](platform::Dialog& d) {
        for (int id : {401, 402, 403, 407, 405, 404, 408, 409}) {
            shown.emplace_back(id, d.control(id)->text());
        }
        d.click(9); // Help does nothing
        EXPECT_FALSE(d.ended());
        d.click(IDOK);
    });
    EXPECT_TRUE(capDlgVideoDisplay(window_));
    ASSERT_EQ(host_->runs().size(), 1u);
    EXPECT_EQ(host_->runs()[0].caption, "Settings Driver 0") << "the index itself";
    EXPECT_EQ(host_->runs()[0].result, IDOK);
    // Brightness 192 shows as 75% and the untouched 128 defaults as 50%; 384x288 and YUY2 come
    // from the stored Width, Height and Format 4.
    const std::vector<std::pair<int, std::string>> expected = {
        {401, "1"},  {402, "PAL-B,D,G,H,I"}, {403, "75%"}, {407, "50%"}, {405, "50%"},
        {404, "0%"}, {408, "384x288"},       {409, "YUY2"}};
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(platform::open_dialogs().empty());
}

class HelpViewer : public DriverDialogs {
protected:
    // Binary mode writes the bytes exactly as given, so a test controls whether lines end in
    // "\r\n" or "\n".
    void write_help(const std::string& bytes) {
        std::ofstream(system_directory() / "bt878.txt", std::ios::binary) << bytes;
    }
    // Opens the viewer on `topic`; `script` acts in it.
    void open(int topic, platform::HeadlessDialogHost::Script script) {
        // The script is registered before the viewer starts, because the viewer's dialog runs
        // modally inside run_help_viewer.
        host_->on(tarvovfw::kHelpTemplate, std::move(script));
        tarvovfw::run_help_viewer(nullptr, topic);
    }
};

// A "{n}" line starts topic n, and text before "{0}" belongs to no topic; the empty line and the
// 300-character line must come through whole.
TEST_F(HelpViewer, TopicsOfACrLfFileWithALastTopicWithoutLineEnd) {
    const std::string long_line(300, 'x');
    write_help("intro\r\n{0}\r\nzero\r\n{1}\r\nRegister one\r\n\r\n" + long_line +
               "\r\n{2}\r\ntwo a\r\ntwo b");
    open(1, [&](platform::Dialog& d) {
        const auto* list = d.control(1000);
        EXPECT_EQ(texts(list), (std::vector<std::string>{"Register one", "", long_line}));
        d.click(1010); // Next: the last topic runs to the end of the file
        EXPECT_EQ(texts(list), (std::vector<std::string>{"two a", "two b"}));
        // Two clicks on Previous (1009) go from topic 2 back to topic 0.
        d.click(1009);
        d.click(1009);
        EXPECT_EQ(texts(list), (std::vector<std::string>{"zero"}));
        d.click(1009); // topic 0 has no previous topic
        EXPECT_EQ(texts(list), (std::vector<std::string>{"zero"}));
        d.click(1010);
        d.click(1008); // Begin
        EXPECT_EQ(texts(list), (std::vector<std::string>{"zero"}));
        d.click(IDOK);
    });
    ASSERT_EQ(host_->runs().size(), 1u);
    EXPECT_EQ(host_->runs()[0].result, IDOK);
    // No message box was raised for a well-formed file.
    EXPECT_TRUE(ui_->calls().empty());
}

TEST_F(HelpViewer, MissingFileOrTopicTellsTheOperatorAndLeavesTheListEmpty) {
    // With no file the viewer still opens, empty, after a message box whose caption is the full
    // path.
    std::filesystem::remove(system_directory() / "bt878.txt");
    open(3, [](platform::Dialog& d) {
        EXPECT_TRUE(d.control(1000)->items().empty());
        EXPECT_FALSE(d.ended()) << "the viewer stays open";
        d.close();
    });
    write_help("{0}\nonly topic\n");
    // The file holds only topic 0, so topic 5 is absent and the message box comes up with an empty
    // caption.
    open(5, [](platform::Dialog& d) { EXPECT_TRUE(d.control(1000)->items().empty()); });
    const auto calls = ui_->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Help file is absent");
    EXPECT_EQ(calls[0].caption, system_directory().string() + "\\bt878.txt");
    EXPECT_EQ(calls[1].text, "Help item is absent");
    EXPECT_EQ(calls[1].caption, "");
    // Both failures still ran the dialog once each.
    EXPECT_EQ(host_->runs().size(), 2u);
}

TEST_F(HelpViewer, TheShippedFileHasATopicForEveryRegister) {
    install_help_file();
    open(0, [](platform::Dialog& d) {
        const auto* list = d.control(1000);
        for (int topic = 0; topic < tarvovfw::kHelpTopics; ++topic) {
            SCOPED_TRACE(topic);
            char first[32];
            // Topic n starts with register n * 4 in three hex digits, e.g. topic 10 → "Register
            // 0x028".
            std::snprintf(first, sizeof first, "Register 0x%03X", topic * 4);
            const auto lines = texts(list);
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines[0].rfind(first, 0), 0u) << lines[0];
            for (const auto& line : lines) {
                // Line ends and topic markers are stripped: no line keeps a "\r" or starts with
                // "{".
                EXPECT_EQ(line.find('\r'), std::string::npos);
                EXPECT_TRUE(line.empty() || line.front() != '{');
            }
            d.click(1010);
        }
        d.click(IDOK);
    });
    EXPECT_TRUE(ui_->calls().empty());
}

} // namespace
} // namespace capdrv_test
