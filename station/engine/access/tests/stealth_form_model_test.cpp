// The stealth and autostart dialog's ending as a table: button × flags changed or not.
#include "access/stealth_form_model.h"
#include "work_log_dialog_fixture.h"

#include "settings/settings_files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace station {
namespace {

struct Port : StealthDialogPort {
    std::vector<std::string> calls;
    void ApplyAutoRun(bool on) override { calls.push_back(on ? "register" : "remove"); }
    void EnableStealthTimer() override { calls.push_back("timer"); }
};

class StealthDialog : public test::WorkLogDialogTest {
protected:
    SettingsState settings;
    Port port;
    StealthFormModel model{base_, settings, port};
};

using Lines = std::vector<std::string>;
const std::string kOpen = "L245 \"L1\" L246";
const std::string kChanged = "L248 \"L1\" L249";
const std::string kCancelled = "L241";
const std::string kButton = "L244 \"L4\"";
const std::string kClose = "L245 \"L1\" L247";

TEST_F(StealthDialog, EndingsAsATable) {
    enum Button { OK, Cancel, BB1 };
    // The station starts with stealth at start on and autostart off.
    enum Tick { None, UntickCB1, TickCB2 };
    struct Case {
        const char* what;
        Button button;
        Tick tick;
        Lines log;
        bool stealth_file, autostart_file;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"OK unchanged", OK, None, {kOpen, kClose}, true, false, {"remove"}},
        {"OK CB1", OK, UntickCB1, {kOpen, kChanged, kClose}, false, false, {"remove"}},
        {"OK CB2", OK, TickCB2, {kOpen, kChanged, kClose}, true, true, {"register"}},
        {"Cancel unchanged", Cancel, None, {kOpen, kClose}, true, false, {"remove"}},
        {"Cancel CB1",
         Cancel,
         UntickCB1,
         {kOpen, kChanged, kCancelled, kClose},
         true,
         false,
         {"remove"}},
        {"Cancel CB2",
         Cancel,
         TickCB2,
         {kOpen, kChanged, kCancelled, kClose},
         true,
         false,
         {"remove"}},
        {"BB1 unchanged", BB1, None, {kOpen, kButton, kClose}, true, false, {"remove", "timer"}},
        {"BB1 CB1",
         BB1,
         UntickCB1,
         {kOpen, kChanged, kButton, kClose},
         false,
         false,
         {"remove", "timer"}},
        {"BB1 CB2",
         BB1,
         TickCB2,
         {kOpen, kChanged, kButton, kClose},
         true,
         true,
         {"register", "timer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path("20261210.rpt"));
        settings = SettingsState{};
        settings.StealthAtStart = true;
        // The files hold the opposite of what the ending writes, so each write shows.
        SettingsState before;
        before.StealthAtStart = !c.stealth_file;
        before.AutoStart = !c.autostart_file;
        ASSERT_TRUE(SaveStealth(base_, before));
        ASSERT_TRUE(SaveAutoRun(base_, before));
        port.calls.clear();
        model.FormShow();
        if (c.tick == UntickCB1) {
            model.CB1Click(false);
        } else if (c.tick == TickCB2) {
            model.CB2Click(true);
        }
        switch (c.button) {
        case OK:
            model.OKBtnClick();
            break;
        case Cancel:
            model.CancelBtnClick();
            break;
        case BB1:
            model.BB1Click();
            break;
        }
        model.FormDestroy();
        EXPECT_EQ(LogLines(), c.log);
        // The Run value follows AutoStart; BB1 arms the timer last, before the form goes.
        EXPECT_EQ(port.calls, c.calls);
        // Both files are always written, with the flags as the ending left them.
        SettingsState stored;
        LoadStealth(base_, stored);
        LoadAutoRun(base_, stored);
        EXPECT_EQ(stored.StealthAtStart, c.stealth_file);
        EXPECT_EQ(stored.AutoStart, c.autostart_file);
        EXPECT_EQ(settings.StealthAtStart, c.stealth_file);
        EXPECT_EQ(settings.AutoStart, c.autostart_file);
    }
}

// A file that cannot be written (a folder in its place): OK and BB1 answer false and end
// nothing, the ticks stay for the dialog; Cancel answers false and ends all the same.
TEST_F(StealthDialog, AFileThatCannotBeWrittenEndsOnlyACancel) {
    enum Button { OK, Cancel, BB1 };
    struct Case {
        const char* what;
        Button button;
        const char* blocked;
        Lines log;
        std::vector<std::string> calls;
        bool stealth_at_start; // after the press (the dialog unticked it)
    };
    const Case cases[] = {
        {"OK, stl.pdt", OK, "stl.pdt", {kOpen}, {}, false},
        {"OK, aur.pdt", OK, "aur.pdt", {kOpen}, {}, false},
        {"BB1, stl.pdt", BB1, "stl.pdt", {kOpen}, {}, false},
        {"Cancel, aur.pdt", Cancel, "aur.pdt", {kOpen, kChanged, kCancelled}, {"remove"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path("20261210.rpt"));
        std::filesystem::remove(path(c.blocked));
        std::filesystem::create_directory(path(c.blocked));
        settings = SettingsState{};
        settings.StealthAtStart = true;
        port.calls.clear();
        model.FormShow();
        model.CB1Click(false);
        const bool ended = c.button == OK       ? model.OKBtnClick()
                           : c.button == Cancel ? model.CancelBtnClick()
                                                : model.BB1Click();
        EXPECT_FALSE(ended);
        EXPECT_EQ(LogLines(), c.log);
        EXPECT_EQ(port.calls, c.calls);
        EXPECT_EQ(settings.StealthAtStart, c.stealth_at_start);
        std::filesystem::remove(path(c.blocked));
    }
}

TEST_F(StealthDialog, FreedFromOutsideLogsOnlyTheClosingLineAndKeepsTheTicks) {
    ASSERT_TRUE(SaveStealth(base_, SettingsState{}));
    ASSERT_TRUE(SaveAutoRun(base_, SettingsState{}));
    model.FormShow();
    model.CB1Click(true);
    model.CB2Click(true);
    model.FormDestroy();
    EXPECT_EQ(LogLines(), (Lines{kOpen, kClose}));
    EXPECT_TRUE(port.calls.empty());
    EXPECT_TRUE(settings.StealthAtStart && settings.AutoStart);
    SettingsState stored;
    LoadStealth(base_, stored);
    LoadAutoRun(base_, stored);
    EXPECT_FALSE(stored.StealthAtStart);
    EXPECT_FALSE(stored.AutoStart);
}

} // namespace
} // namespace station
