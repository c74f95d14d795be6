// Stealth mode over a recording window side, with the real lock and login gate.
#include "access/stealth_mode.h"
#include "program_dir_fixture.h"

#include "settings/settings_files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace station {
namespace {

using Log = std::vector<std::string>;

// Records each window request as a string in the shared log so tests can check the exact order of
// hide and show steps; `tray` is what TrayAvailable answers.
struct Windows : StealthWindows {
    Log& log;
    bool tray = true;
    explicit Windows(Log& l) : log(l) {}
    void HideViewer() override { log.push_back("hide viewer"); }
    void ShowWindows(bool show) override { log.push_back(show ? "show windows" : "hide windows"); }
    void ShowTrayIcon(bool show) override { log.push_back(show ? "icon on" : "icon off"); }
    void HideTaskbarEntry(bool hide) override {
        log.push_back(hide ? "taskbar off" : "taskbar on");
    }
    bool TrayAvailable() const override { return tray; }
    void ReportNoTray() override { log.push_back("no tray"); }
    void StopStealthTimer() override { log.push_back("timer off"); }
};

// Logs the lock, status and login steps into the same log as the window fake, so their order
// against the window steps is checked. StealthActive and LeaveStealth reach the fixture's flag and
// the real StealthMode through pointers set in SetUp.
struct Port : AccessPort {
    Log& log;
    StealthMode* stealth = nullptr;
    bool* active = nullptr;
    bool login_open = false;
    explicit Port(Log& l) : log(l) {}
    void SetPassButPicture(bool unlocked) override {
        log.push_back(unlocked ? "unlocked" : "locked");
    }
    void SystemStatusSet() override { log.push_back("status"); }
    bool LoginOpen() const override { return login_open; }
    // Tests reset login_open by hand to stand for the login window closing before they call
    // LoginEnded.
    void OpenLogin(const LoginPasswords&) override {
        login_open = true;
        log.push_back("login");
    }
    bool StealthActive() const override { return *active; }
    void LeaveStealth() override { stealth->LeaveStealth(); }
    bool Closing() const override { return false; }
};

class Stealth : public test::ProgramDirTest {
protected:
    void SetUp() override {
        test::ProgramDirTest::SetUp();
        port.stealth = &stealth;
        port.active = &active;
    }
    // Every dialog open; each free is logged by name.
    void open_all() {
        for (int d = 0; d < kSettingsDialogCount; ++d) {
            dialogs.Register(SettingsDialog(d),
                             [this, d] { log.push_back("free " + std::to_string(d)); });
        }
    }
    // Declaration order is construction order: the log comes before the fakes that hold it, and
    // access, port and control come before StealthMode, which takes them by reference.
    Log log;
    bool active = false;
    DialogRegistry dialogs;
    AccessState access;
    Windows windows{log};
    Port port{log};
    AccessControl control{base_, access, port};
    StealthMode stealth{active, dialogs, control, windows};
};

TEST_F(Stealth, EnteringFreesEveryDialogAndHidesTheWindowsLeavingShowsThem) {
    open_all();
    stealth.EnterStealth();
    EXPECT_TRUE(active);
    for (int d = 0; d < kSettingsDialogCount; ++d) {
        EXPECT_FALSE(dialogs.IsOpen(SettingsDialog(d))) << d;
    }
    // The log gets one free line per dialog plus four window lines. With N dialogs it holds N + 4
    // entries, and the last four show that every dialog is freed before anything is hidden.
    ASSERT_EQ(log.size(), std::size_t(kSettingsDialogCount) + 4);
    EXPECT_EQ(Log(log.end() - 4, log.end()),
              (Log{"hide viewer", "hide windows", "icon on", "taskbar off"}));
    log.clear();
    stealth.LeaveStealth();
    EXPECT_FALSE(active);
    EXPECT_EQ(log, (Log{"show windows", "icon off", "taskbar on"}));
}

TEST_F(Stealth, TimerStopsFirstLocksAndNeverLogsIn) {
    // With a level-1 password saved, each case checks that the timer locks the station yet never
    // opens the login.
    ASSERT_TRUE(SavePasswordFile(base_, 1, "123"));
    struct Case {
        const char* what;
        std::uint8_t level;
        Log want;
    };
    // Full and limited access log the lock picture and a status update first; an already locked
    // station skips both lines.
    const Case cases[] = {
        {"unlocked",
         kAccessFull,
         {"timer off", "locked", "status", "hide viewer", "hide windows", "icon on",
          "taskbar off"}},
        {"limited",
         kAccessLimited,
         {"timer off", "locked", "status", "hide viewer", "hide windows", "icon on",
          "taskbar off"}},
        {"already locked",
         kAccessLocked,
         {"timer off", "hide viewer", "hide windows", "icon on", "taskbar off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // Each case starts outside stealth so the previous case's entry does not carry over.
        active = false;
        access.AccessStatus = c.level;
        stealth.StealthModeTimerTimer();
        EXPECT_EQ(log, c.want);
        EXPECT_EQ(access.AccessStatus, kAccessLocked);
        EXPECT_FALSE(port.login_open);
        EXPECT_TRUE(active);
    }
}

TEST_F(Stealth, WithoutATrayTheTimerLeavesTheStationAsItIs) {
    windows.tray = false;
    access.AccessStatus = kAccessFull;
    stealth.StealthModeTimerTimer();
    EXPECT_EQ(log, (Log{"timer off", "no tray"}));
    EXPECT_FALSE(active);
    EXPECT_EQ(access.AccessStatus, kAccessFull);
}

// The start's entering: without a tray it says so and leaves every window and dialog as it is.
TEST_F(Stealth, EnteringWithoutATraySaysSoAndHidesNothing) {
    open_all();
    windows.tray = false;
    EXPECT_FALSE(stealth.EnterStealth());
    EXPECT_EQ(log, (Log{"no tray"}));
    EXPECT_FALSE(active);
    for (int d = 0; d < kSettingsDialogCount; ++d) {
        EXPECT_TRUE(dialogs.IsOpen(SettingsDialog(d))) << d;
    }
    // With a tray back, the same call succeeds, so a refused entry leaves nothing behind.
    windows.tray = true;
    EXPECT_TRUE(stealth.EnterStealth());
    EXPECT_TRUE(active);
}

TEST_F(Stealth, DoubleClickLogsInAndLeavesARefusalStaysHidden) {
    access.AccessStatus = kAccessFull;
    stealth.StealthModeTimerTimer();
    ASSERT_TRUE(active);

    // No level-1 password: the double click (the lock button's action) logs in at once.
    log.clear();
    // PassButClick stands for the double click. With no password, access goes straight to full and
    // stealth is left.
    control.PassButClick();
    EXPECT_EQ(access.AccessStatus, kAccessFull);
    EXPECT_FALSE(active);
    EXPECT_EQ(log, (Log{"unlocked", "status", "show windows", "icon off", "taskbar on"}));

    // With a password: the login opens; a refusal stays hidden and locked.
    ASSERT_TRUE(SavePasswordFile(base_, 1, "123"));
    // Stealth is entered again with the password saved, so the lock button now only opens the
    // login.
    stealth.StealthModeTimerTimer();
    log.clear();
    control.PassButClick();
    EXPECT_EQ(log, (Log{"login"}));
    port.login_open = false;
    // Level 0 is a refusal and keeps the station hidden and locked; the next login, ending with
    // kAccessLimited, leaves stealth at that level.
    control.LoginEnded(0);
    EXPECT_TRUE(active);
    EXPECT_EQ(access.AccessStatus, kAccessLocked);
    control.PassButClick();
    port.login_open = false;
    control.LoginEnded(kAccessLimited);
    EXPECT_FALSE(active);
    EXPECT_EQ(access.AccessStatus, kAccessLimited);
}

} // namespace
} // namespace station
