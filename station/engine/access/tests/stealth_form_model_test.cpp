// The stealth and autostart dialog's ending as a table: button × flags changed or not.
#include "access/stealth_form_model.h"
#include "program_dir_fixture.h"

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

class StealthDialog : public test::ProgramDirTest {
protected:
    void SetUp() override {
        ProgramDirTest::SetUp();
        std::string lang;
        for (int n = 0; n < 250; ++n) {
            lang += "L" + std::to_string(n) + "\r\n";
        }
        base_.LangList.SetText(lang);
        base_.ReportFlags.fill(true);
        base_.LocalClock = ([] { return LocalDateTime{2026, 3, 10, 12, 0, 7, 0}; });
    }
    std::string log() const { return text("20260310.rpt"); }
    SettingsState settings;
    Port port;
    StealthFormModel model{base_, settings, port};
};

constexpr const char* kOpen = "02 12:00:07 L245 \"L1\" L246\r\n";
constexpr const char* kChanged = "02 12:00:07 L248 \"L1\" L249\r\n";
constexpr const char* kCancelled = "02 12:00:07 L241\r\n";
constexpr const char* kButton = "02 12:00:07 L244 \"L4\"\r\n";
constexpr const char* kClose = "02 12:00:07 L245 \"L1\" L247\r\n";

TEST_F(StealthDialog, EndingsAsATable) {
    enum Button { OK, Cancel, BB1 };
    struct Case {
        const char* what;
        Button button;
        bool tick_autostart; // CB2 ticked on a station without autostart
        std::string log;
        bool stealth_file, autostart_file;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"OK unchanged", OK, false, std::string(kOpen) + kClose, true, false, {"remove"}},
        {"OK changed", OK, true, std::string(kOpen) + kChanged + kClose, true, true, {"register"}},
        {"Cancel unchanged", Cancel, false, std::string(kOpen) + kClose, true, false, {"remove"}},
        {"Cancel changed",
         Cancel,
         true,
         std::string(kOpen) + kChanged + kCancelled + kClose,
         true,
         false,
         {"remove"}},
        {"BB1 unchanged",
         BB1,
         false,
         std::string(kOpen) + kButton + kClose,
         true,
         false,
         {"remove", "timer"}},
        {"BB1 changed",
         BB1,
         true,
         std::string(kOpen) + kChanged + kButton + kClose,
         true,
         true,
         {"register", "timer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path("20260310.rpt"));
        settings = SettingsState{};
        settings.StealthAtStart = true;
        ASSERT_TRUE(SaveStealth(base_, SettingsState{}));
        ASSERT_TRUE(SaveAutoRun(base_, SettingsState{}));
        port.calls.clear();
        model.FormShow();
        if (c.tick_autostart) {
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
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(port.calls, c.calls);
        // Both files are always written, with the flags as the ending left them.
        SettingsState stored;
        LoadStealth(base_, stored);
        LoadAutoRun(base_, stored);
        EXPECT_EQ(stored.StealthAtStart, c.stealth_file);
        EXPECT_EQ(stored.AutoStart, c.autostart_file);
        EXPECT_EQ(settings.AutoStart, c.autostart_file);
    }
}

TEST_F(StealthDialog, FreedFromOutsideLogsOnlyTheClosingLineAndKeepsTheTicks) {
    ASSERT_TRUE(SaveStealth(base_, SettingsState{}));
    model.FormShow();
    model.CB1Click(true);
    model.CB2Click(true);
    model.FormDestroy();
    EXPECT_EQ(log(), std::string(kOpen) + kClose);
    EXPECT_TRUE(port.calls.empty());
    EXPECT_TRUE(settings.StealthAtStart && settings.AutoStart);
    SettingsState stored;
    LoadStealth(base_, stored);
    EXPECT_FALSE(stored.StealthAtStart);
}

} // namespace
} // namespace station
