// Stealth mode on the virtual board: the stealth dialog's button hides the station (locked,
// windows hidden, tray icon shown) while its hidden camera windows keep getting live pictures;
// a double click on the icon with a login brings the windows back; a start with stealth stored
// stays hidden; the dialog's start with Windows registers and removes the Run value in the
// system root's registry.
#include "station_rig.h"

#include "settings/settings_files.h"
#include "ui/access/check_password_form.h"

#include <platform/notification_area.h>
#include <platform/ui_recorder.h>
#include <win32/errors.h>
#include <win32/registry.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace station {
namespace {

using namespace std::chrono_literals;
using rig::PumpUntil;

constexpr auto kStartTimeout = 20s;

bool run_value_present() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    const bool present =
        RegQueryValueExA(key, "Kastrel_16", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return present;
}

class StealthOnBoard : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rig_.InstallDrivers(), ""); }
    BaseState files() {
        BaseState base;
        SetProgramDir(base, (rig_.Root() / "program").string());
        return base;
    }
    bool icon_shown() { return !platform::notify_icons().empty(); }
    void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::shared_ptr<platform::UiRecorder> recorder_ = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink_{recorder_};
    rig::StationRig rig_{TOLM_BIN_DIR};
};

TEST_F(StealthOnBoard, StealthNowHidesTheWorkingStationAndALoginBringsItBack) {
    rig_.StartMachine();
    ASSERT_TRUE(rig_.StartStation({1}, kStartTimeout));
    StationProgram& program = rig_.Program();
    ASSERT_TRUE(PumpUntil([&] { return program.Form().isVisible(); }, kStartTimeout));
    TFormChanel* window = rig_.AddWindow(1, 3);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig::CameraShown(*window) == 3; }, 15s));
    EXPECT_FALSE(icon_shown());

    // Unlock (no password: at once), open the stealth dialog, press BB1.
    program.Access().PassButClick();
    ASSERT_EQ(program.State().Access.AccessStatus, kAccessFull);
    program.Stealth().StealthMenuClick();
    QPointer<TStealthForm> dialog = program.Stealth().StealthForm();
    ASSERT_TRUE(dialog);
    dialog->BB1()->click();
    ASSERT_TRUE(PumpUntil([&] { return program.State().StealthActive; }, 5s));
    flush();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(program.State().Access.AccessStatus, kAccessLocked);
    EXPECT_FALSE(program.Form().isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(icon_shown());
    EXPECT_TRUE(program.Stealth().IconHide1().Hidden());
    EXPECT_FALSE(program.Stealth().StealthModeTimer().isActive());

    // The hidden window still gets live pictures: its picture, blanked here, is drawn again.
    const_cast<QImage&>(window->Panel1()->Picture()).fill(Qt::black);
    ASSERT_NE(rig::CameraShown(*window), 3);
    EXPECT_TRUE(PumpUntil([&] { return rig::CameraShown(*window) == 3; }, 5s));

    // With a password: a double click opens the login; the right password brings all back.
    ASSERT_TRUE(SavePasswordFile(files(), 1, "111"));
    const platform::NotifyIcon icon = platform::notify_icons().front();
    ASSERT_TRUE(platform::double_click_notify_icon(icon.window, icon.id, 0));
    QPointer<TCheckPassword> login = program.Access().CheckPassword();
    ASSERT_TRUE(login);
    EXPECT_TRUE(program.State().StealthActive);
    login->Edit1()->setText("111");
    login->OKBtnClick();
    flush();
    EXPECT_FALSE(program.State().StealthActive);
    EXPECT_EQ(program.State().Access.AccessStatus, kAccessFull);
    EXPECT_TRUE(program.Form().isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(icon_shown());
    EXPECT_FALSE(program.Stealth().IconHide1().Hidden());
    rig_.CloseStation();
}

TEST_F(StealthOnBoard, StartWithStealthStoredStaysHidden) {
    SettingsState st;
    st.StealthAtStart = true;
    ASSERT_TRUE(SaveStealth(files(), st));
    rig_.StartMachine();
    ASSERT_TRUE(rig_.StartStation({1}, kStartTimeout));
    StationProgram& program = rig_.Program();
    ASSERT_TRUE(PumpUntil([&] { return program.State().StealthActive; }, kStartTimeout));
    rig::PumpFor(300ms);
    EXPECT_FALSE(program.Form().isVisible());
    EXPECT_TRUE(icon_shown());
    EXPECT_TRUE(program.Stealth().IconHide1().Hidden());
    rig_.CloseStation();
}

TEST_F(StealthOnBoard, StartWithWindowsRegistersAndRemovesTheRunValue) {
    rig_.StartMachine();
    ASSERT_TRUE(rig_.StartStation({1}, kStartTimeout));
    StationProgram& program = rig_.Program();
    ASSERT_TRUE(PumpUntil([&] { return program.Form().isVisible(); }, kStartTimeout));
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        program.Stealth().StealthMenuClick();
        QPointer<TStealthForm> dialog = program.Stealth().StealthForm();
        ASSERT_TRUE(dialog);
        if (dialog->CB2()->isChecked() != ticked) {
            dialog->CB2()->click();
        }
        dialog->OKBtn()->click();
        rig::PumpFor(100ms);
        flush();
        EXPECT_TRUE(dialog.isNull());
        EXPECT_EQ(run_value_present(), ticked);
        SettingsState stored;
        LoadAutoRun(files(), stored);
        EXPECT_EQ(stored.AutoStart, ticked);
    }
    // The registry agreed each time: no warning.
    EXPECT_TRUE(recorder_->boxes().empty());
    rig_.CloseStation();
}

} // namespace
} // namespace station
