// Stealth mode on the virtual board: the stealth dialog's button hides the station (locked,
// windows hidden, tray icon shown) while its hidden camera windows keep getting live pictures
// and raising alarms (relay, archive) without showing themselves; a double click on the icon
// with a login brings the windows back; a start with stealth stored stays hidden until a double
// click without a password; the dialog's start with Windows registers and removes the Run value
// in the system root's registry, and a registry that refuses it is reported to the operator;
// without a notification area the button leaves the station as it is, and a start with stealth
// stored leaves it on the screen, locked.
#include "station_rig.h"

#include "archive/archive_reader.h"
#include "base/language_lines.h"
#include "camera/adj_found_model.h"
#include "settings/settings_files.h"
#include "ui/access/check_password_form.h"
#include "startup_form.h"
#include "ui/camera/adj_found_form.h"
#include "ui/viewer/view_form.h"
#include "widget_input.h"

#include "machine/config.h"
#include "platform/clock.h"

#include <platform/notification_area.h>
#include <platform/ui_recorder.h>
#include <win32/dialogs.h>
#include <win32/errors.h>
#include <win32/registry.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace station {
namespace {

using namespace std::chrono_literals;
using rig::kPictureTimeout;
using rig::kStartTimeout;
using rig::PumpUntil;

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

// Whether the timer ran when the watched widget was hidden.
struct HideWatch : QObject {
    explicit HideWatch(const QTimer& t) : timer(t) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Hide && !timer_at_hide) {
            timer_at_hide = timer.isActive();
        }
        return QObject::eventFilter(watched, e);
    }
    const QTimer& timer;
    std::optional<bool> timer_at_hide;
};

// A desktop without a notification area.
struct NoTray : platform::ShellHost {
    NoTray() { platform::set_shell_host(this); }
    ~NoTray() override { platform::set_shell_host(nullptr); }
    NoTray(const NoTray&) = delete;
    NoTray& operator=(const NoTray&) = delete;
    void icon_changed(DWORD, const platform::NotifyIcon&) override {}
    void ex_style_changed(HWND, LONG) override {}
    bool tray_available() const override { return false; }
};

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
    // What the last handler posted has run (the Run-value check among it) and the released
    // dialogs are gone.
    void settle() {
        bool reached = false;
        QTimer::singleShot(0, &rig_.Program().Form(), [&reached] { reached = true; });
        EXPECT_TRUE(PumpUntil([&] { return reached; }, kPictureTimeout));
        flush();
    }
    // Unlocked, then the stealth dialog's BB1: stealth mode once its timer has run.
    void stealth_now() {
        StationProgram& program = rig_.Program();
        program.Access().PassButClick();
        ASSERT_EQ(program.State().Access.AccessStatus, kAccessFull);
        program.Stealth().StealthMenuClick();
        QPointer<TStealthForm> dialog = program.Stealth().StealthForm();
        ASSERT_TRUE(dialog);
        dialog->BB1()->click();
        ASSERT_TRUE(PumpUntil([&] { return program.State().StealthActive; }, kPictureTimeout));
        flush();
        EXPECT_TRUE(dialog.isNull());
    }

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
    // The viewer and the diagnostics window open: stealth hides the one and leaves the other.
    QWidget* viewer = program.Life().ViewForm();
    QWidget* diagnostics = program.Life().MesForm();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(diagnostics, nullptr);
    viewer->show();
    diagnostics->show();

    // Unlock (no password: at once), open the stealth dialog, press BB1.
    program.Access().PassButClick();
    ASSERT_EQ(program.State().Access.AccessStatus, kAccessFull);
    program.Stealth().StealthMenuClick();
    QPointer<TStealthForm> dialog = program.Stealth().StealthForm();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Скрытый режим и автозапуск");
    EXPECT_TRUE(tolm_test::SaveScreenshot(*dialog, TOLM_SCREENSHOT_DIR, "stealth_form.png"));
    // The one-shot timer runs already when the dialog is released (hidden).
    HideWatch released(program.Stealth().StealthModeTimer());
    dialog->installEventFilter(&released);
    dialog->BB1()->click();
    EXPECT_EQ(released.timer_at_hide, std::optional<bool>(true));
    ASSERT_TRUE(PumpUntil([&] { return program.State().StealthActive; }, kPictureTimeout));
    flush();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(program.State().Access.AccessStatus, kAccessLocked);
    EXPECT_FALSE(program.Form().isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(diagnostics->isVisible());
    EXPECT_TRUE(icon_shown());
    EXPECT_TRUE(program.Stealth().IconHide1().Hidden());
    EXPECT_FALSE(program.Stealth().StealthModeTimer().isActive());

    // The hidden window still gets live pictures: its picture, blanked here, is drawn again.
    const_cast<QImage&>(window->Panel1()->Picture()).fill(Qt::black);
    ASSERT_NE(rig::CameraShown(*window), 3);
    EXPECT_TRUE(PumpUntil([&] { return rig::CameraShown(*window) == 3; }, kPictureTimeout));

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
    ASSERT_TRUE(icon_shown());
    EXPECT_TRUE(program.Stealth().IconHide1().Hidden());

    // Without a password the double click logs in at once and brings the station back.
    const platform::NotifyIcon icon = platform::notify_icons().front();
    ASSERT_TRUE(platform::double_click_notify_icon(icon.window, icon.id, 0));
    EXPECT_FALSE(program.State().StealthActive);
    EXPECT_EQ(program.State().Access.AccessStatus, kAccessFull);
    EXPECT_TRUE(program.Form().isVisible());
    EXPECT_FALSE(icon_shown());
    EXPECT_FALSE(program.Stealth().IconHide1().Hidden());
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
        settle();
        EXPECT_TRUE(dialog.isNull());
        EXPECT_EQ(run_value_present(), ticked);
        SettingsState stored;
        LoadAutoRun(files(), stored);
        EXPECT_EQ(stored.AutoStart, ticked);
    }
    // The registry agreed each time: no warning.
    EXPECT_TRUE(recorder_->boxes().empty());

    // A registry that cannot be opened: the file says on, the value is absent, and the
    // operator is told once the dialog is gone.
    const std::filesystem::path hive = rig_.Root() / "sys" / "registry" / "machine.hive";
    std::string good;
    {
        std::ifstream in(hive, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(good.empty());
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << "not a hive";
    program.Stealth().StealthMenuClick();
    QPointer<TStealthForm> dialog = program.Stealth().StealthForm();
    ASSERT_TRUE(dialog);
    dialog->CB2()->click();
    dialog->OKBtn()->click();
    ASSERT_TRUE(PumpUntil([&] { return !recorder_->boxes().empty(); }, kPictureTimeout));
    flush();
    EXPECT_TRUE(dialog.isNull());
    const auto boxes = recorder_->boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, program.State().Base.LangList[kLineAutoStartNotChanged]);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << good;
    EXPECT_FALSE(run_value_present());
    SettingsState stored;
    LoadAutoRun(files(), stored);
    EXPECT_TRUE(stored.AutoStart);
    rig_.CloseStation();
}

// "stl.pdt" that cannot be written (a folder in its place): OK is told and the dialog stays
// with its ticks; Cancel is told and the dialog goes with the ticks undone.
TEST_F(StealthOnBoard, AFileThatCannotBeWrittenIsToldAndOKKeepsTheDialog) {
    rig_.StartMachine();
    ASSERT_TRUE(rig_.StartStation({1}, kStartTimeout));
    StationProgram& program = rig_.Program();
    ASSERT_TRUE(PumpUntil([&] { return program.Form().isVisible(); }, kStartTimeout));
    const std::filesystem::path blocked = rig_.Root() / "program" / "stl.pdt";
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    program.Stealth().StealthMenuClick();
    QPointer<TStealthForm> dialog = program.Stealth().StealthForm();
    ASSERT_TRUE(dialog);
    const bool at_start = program.State().Settings.StealthAtStart;
    dialog->CB1()->click();
    dialog->OKBtn()->click();
    settle();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->CB1()->isChecked(), !at_start);
    EXPECT_EQ(program.State().Settings.StealthAtStart, !at_start);
    const std::string not_saved = program.State().Base.LangList[kLineStealthNotSaved];
    ASSERT_EQ(recorder_->boxes().size(), 1u);
    EXPECT_EQ(recorder_->boxes()[0].text, not_saved);

    dialog->CancelBtn()->click();
    settle();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(program.State().Settings.StealthAtStart, at_start);
    ASSERT_EQ(recorder_->boxes().size(), 2u);
    EXPECT_EQ(recorder_->boxes()[1].text, not_saved);
    std::filesystem::remove(blocked);
    rig_.CloseStation();
}

// Without a notification area the stealth button leaves the station as it is, unlocked and on
// the screen, and tells the operator why in a message box.
TEST_F(StealthOnBoard, WithoutATrayTheStationStaysVisible) {
    NoTray no_tray;
    rig_.StartMachine();
    ASSERT_TRUE(rig_.StartStation({1}, kStartTimeout));
    StationProgram& program = rig_.Program();
    ASSERT_TRUE(PumpUntil([&] { return program.Form().isVisible(); }, kStartTimeout));
    program.Access().PassButClick();
    ASSERT_EQ(program.State().Access.AccessStatus, kAccessFull);
    program.Stealth().StealthMenuClick();
    QPointer<TStealthForm> dialog = program.Stealth().StealthForm();
    ASSERT_TRUE(dialog);
    dialog->BB1()->click();
    ASSERT_TRUE(PumpUntil([&] { return !program.Stealth().StealthModeTimer().isActive(); },
                          kPictureTimeout));
    ASSERT_TRUE(PumpUntil([&] { return !recorder_->boxes().empty(); }, kPictureTimeout));
    ASSERT_EQ(recorder_->boxes().size(), 1u);
    EXPECT_EQ(recorder_->boxes()[0].text, program.State().Base.LangList[kLineNoTray]);
    EXPECT_EQ(recorder_->boxes()[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
    EXPECT_FALSE(program.State().StealthActive);
    EXPECT_EQ(program.State().Access.AccessStatus, kAccessFull);
    EXPECT_TRUE(program.Form().isVisible());
    EXPECT_FALSE(program.Stealth().IconHide1().Hidden());
    EXPECT_FALSE(icon_shown());
    rig_.CloseStation();
}

// Without a notification area a start with stealth stored says why in a message box and
// leaves the station on the screen, locked as every start, without an icon.
TEST_F(StealthOnBoard, WithoutATrayAStartWithStealthStoredStaysVisibleAndLocked) {
    NoTray no_tray;
    SettingsState st;
    st.StealthAtStart = true;
    ASSERT_TRUE(SaveStealth(files(), st));
    rig_.StartMachine();
    ASSERT_TRUE(rig_.StartStation({1}, kStartTimeout));
    StationProgram& program = rig_.Program();
    rig::PumpFor(300ms);
    ASSERT_EQ(recorder_->boxes().size(), 1u);
    EXPECT_EQ(recorder_->boxes()[0].text, program.State().Base.LangList[kLineNoTray]);
    EXPECT_FALSE(program.State().StealthActive);
    EXPECT_TRUE(program.Form().isVisible());
    EXPECT_EQ(program.State().Access.AccessStatus, kAccessLocked);
    EXPECT_FALSE(program.Stealth().IconHide1().Hidden());
    EXPECT_FALSE(icon_shown());

    // The lock button is the way in (no password: at once).
    program.Access().PassButClick();
    EXPECT_EQ(program.State().Access.AccessStatus, kAccessFull);
    EXPECT_TRUE(program.Form().isVisible());
    rig_.CloseStation();
}

// The hidden window of camera 3 still detects motion and its sensor input: its relay goes on,
// the alarm frames reach the archive, and its alarm restore and idle minimise never show it.
TEST_F(StealthOnBoard, HiddenWindowsStillRaiseAlarms) {
    rig_.StartMachine();
    machine::Machine& hw = rig_.Machine();
    ASSERT_TRUE(rig_.StartStation({1}, kStartTimeout));
    StationProgram& program = rig_.Program();
    ASSERT_TRUE(PumpUntil([&] { return program.Form().isVisible(); }, kStartTimeout));
    TFormChanel* window = rig_.AddWindow(1, 3);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig::CameraShown(*window) == 3; }, kPictureTimeout));

    // Relay 3 on alarm without hold, recording on alarm, sensor input 5 closed as an alarm,
    // the standard grid, minimised after a second without alarm.
    {
        program.Access().PassButClick();
        TFormAdjFound* dialog = program.OpenAdjFound(window->Window().ChanelNumber);
        ASSERT_NE(dialog, nullptr);
        AdjFoundModel& m = dialog->Model();
        m.CheckClick(AdjFoundModel::Check::UseOutput, true);
        m.EditChange(AdjFoundModel::Edit::OutputPin, "3");
        m.EditChange(AdjFoundModel::Edit::OutputState, "0");
        m.EditChange(AdjFoundModel::Edit::AlarmOutputTime, "0");
        m.CheckClick(AdjFoundModel::Check::WriteOnAlarm, true);
        m.CheckClick(AdjFoundModel::Check::WriteJpeg, false);
        m.CheckClick(AdjFoundModel::Check::UseInput, true);
        m.EditChange(AdjFoundModel::Edit::AlarmInputNumber, "5");
        m.EditChange(AdjFoundModel::Edit::AlarmInputState, "0");
        m.CheckClick(AdjFoundModel::Check::UseMinimize, true);
        m.EditChange(AdjFoundModel::Edit::MinimizeTime, "1");
        m.B1Click();
        dialog->OKBtnClick();
        flush();
        program.Access().PassButClick(); // locked again: stealth now unlocks first
    }
    ChanelWindow& hidden = window->Window();
    ASSERT_EQ(hidden.Detection.PointCount, 4000);
    ASSERT_TRUE(PumpUntil([&] { return hidden.Detection.DropFirst == 0; }, kPictureTimeout));

    stealth_now();
    ASSERT_FALSE(window->isVisible());
    const auto alarm_frames = [&] {
        archive::ArchFilters all;
        all.alarm.fill(true);
        all.system.fill(true);
        const archive::ArchiveContext ctx = program.Archive().Context();
        archive::Picture picture;
        archive::FrameRecord record;
        double percent = 0;
        const auto read = ctx.settings.cyclic ? archive::ArchReadCyclic : archive::ArchReadLinear;
        return read(ctx, 0, all, &picture, &record, &percent) == archive::kFound &&
               record.camera == 3 && record.alarm == 1;
    };

    // An object crosses the hidden camera.
    const std::uint32_t start = platform::clock::now();
    hw.add_scene_object(1, 3, machine::SceneObject{start, 2000, 100, 300, 200, 200, 700, 300});
    EXPECT_TRUE(PumpUntil([&] { return hw.relay_energised(1, 3); }, kPictureTimeout))
        << "motion: the relay goes on";
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(PumpUntil(alarm_frames, kPictureTimeout)) << "motion: the frames are recorded";
    EXPECT_TRUE(PumpUntil([&] { return !hw.relay_energised(1, 3); }, kPictureTimeout));
    hw.clear_scene_objects(1, 3);
    // A second without alarm: minimised, still hidden.
    EXPECT_TRUE(PumpUntil([&] { return window->isMinimized(); }, kPictureTimeout))
        << "the idle minimise";
    EXPECT_FALSE(window->isVisible());

    // Its sensor input closes: the relay, and the minimised window restored, still hidden.
    hw.set_sensor(1, 5, false);
    EXPECT_TRUE(PumpUntil([&] { return hw.relay_energised(1, 3); }, kPictureTimeout))
        << "sensor: the relay goes on";
    EXPECT_TRUE(PumpUntil([&] { return !window->isMinimized(); }, kPictureTimeout))
        << "the alarm restore";
    EXPECT_FALSE(window->isVisible());
    hw.set_sensor(1, 5, true);
    EXPECT_TRUE(PumpUntil([&] { return !hw.relay_energised(1, 3); }, kPictureTimeout));

    EXPECT_TRUE(program.State().StealthActive);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(program.Form().isVisible());
    EXPECT_EQ(hw.fault_count(), 0u);
    rig_.CloseStation();
}

} // namespace
} // namespace station
