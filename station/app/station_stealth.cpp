/*
 * Puts stealth mode into the window system. The constructor builds the tray icon, the taskbar
 * hider, the Run-value component and the stealth timer, then hands itself to StealthMode as its
 * StealthWindows, so the engine's hide, show, tray and timer calls land in the private overrides
 * below. The stealth dialog opened from the menu gets this object as its port and calls back
 * ApplyAutoRun and EnableStealthTimer. Both warnings are posted with zero-delay single shots, so
 * they appear only after the calling handler has returned.
 */
#include "station_stealth.h"

#include "camera_windows_run.h"
#include "startup_form.h"
#include "station_access.h"
#include "base/language_lines.h"
#include "base/message_boxes.h"
#include "base/settings_dialogs.h"
#include "lifecycle/main_menu.h"
#include "ui/live/chanel_form.h"
#include "ui/main/main_form.h"
#include "ui/viewer/view_form.h"

#include "win32/window.h"

namespace station {

// The form is this object's Qt parent, so it is deleted with the form, and the form, state, life
// cycle and registry it holds by reference must outlive it.
StationStealth::StationStealth(TMain_Kastrel_Form& form, StationState& state,
                               StationLifecycle& life, DialogRegistry& dialogs,
                               StationAccess& access)
    : QObject(&form), form_(form), state_(state), life_(life), dialogs_(dialogs) {
    // The tray icon, invisible until stealth mode; its double click is the lock button's.
    sni_ = std::make_unique<TShellNotifyIcon>();
    sni_->OnDblClick = [&access](ShellMouseButton) { access.PassButClick(); };
    sni_->Loaded();
    // The taskbar entry is hidden from the start; start-up shows it again unless it enters
    // stealth mode.
    icon_hide_ = std::make_unique<TIconHide>(app_window_.Handle());
    auto_run_.AppItemName = "Kastrel_16";
    auto_run_.SetAutoRegister(false);
    auto_run_.RunType = TRunType::rtRun;

    timer_.setObjectName("StealthModeTimer");
    // With a 1 ms interval, each timeout runs one StealthModeTimerTimer step. The engine stops the
    // timer through StopStealthTimer and the dialog restarts it through EnableStealthTimer.
    timer_.setInterval(1);
    // The engine reaches this object only through its StealthWindows base, never through its
    // public members.
    StealthWindows& windows = *this;
    mode_ =
        std::make_unique<StealthMode>(state_.StealthActive, dialogs_, access.Control(), windows);
    connect(&timer_, &QTimer::timeout, this, [this] { mode_->StealthModeTimerTimer(); });
    form_.ConnectItem("StealthMenu", [this] { StealthMenuClick(); });
}

StationStealth::~StationStealth() = default;

void StationStealth::StealthMenuClick() {
    // The registry opens no second stealth dialog while one is open. On a null return the earlier
    // pointer is left as it is, and QPointer clears it once that dialog is deleted.
    TStealthForm* dialog =
        OpenSettingsDialog<TStealthForm>(dialogs_, SettingsDialog::Stealth, [this] {
            return new TStealthForm(state_.Base, state_.Settings, *this);
        });
    if (dialog != nullptr) {
        stealth_form_ = dialog;
    }
}

void StationStealth::HideViewer() {
    station::HideViewer(life_.ViewForm());
}

void StationStealth::ShowWindows(bool show) {
    // Camera windows first, then the main form, for both hiding and showing.
    for (TFormChanel* w : CameraWindowsOf(form_)) {
        w->setVisible(show);
    }
    form_.setVisible(show);
}

void StationStealth::ShowTrayIcon(bool show) {
    sni_->SetVisible(show);
}

void StationStealth::HideTaskbarEntry(bool hide) {
    icon_hide_->SetHidden(hide);
}

bool StationStealth::TrayAvailable() const {
    // Looks for the taskbar's top-level window by its class name; without it there is no tray to
    // hold the icon.
    return FindWindowA("Shell_TrayWnd", nullptr) != nullptr;
}

void StationStealth::ReportNoTray() {
    // Told once the handler that asked for stealth mode (a dialog's button, the start-up
    // timer) has returned.
    QTimer::singleShot(0, this, [this] {
        const std::string caption = StationCaption(state_.Base.LangList);
        StationMessageBox(nullptr, state_.Base.LangList[kLineNoTray].c_str(), caption.c_str(),
                          MB_ICONWARNING);
    });
}

void StationStealth::StopStealthTimer() {
    timer_.stop();
}

void StationStealth::ApplyAutoRun(bool on) {
    on ? auto_run_.RegisterAutoRun() : auto_run_.UnregisterAutoRun();
    // Checked once the dialog's handler has returned and the dialog is released.
    QTimer::singleShot(0, this, [this] { check_auto_run(); });
}

void StationStealth::EnableStealthTimer() {
    timer_.start();
}

void StationStealth::check_auto_run() {
    // When the Run value's presence matches AutoStart, the change took effect; otherwise the user
    // gets a warning.
    if (auto_run_.Registered() == state_.Settings.AutoStart) {
        return;
    }
    const std::string caption = StationCaption(state_.Base.LangList);
    StationMessageBox(nullptr, state_.Base.LangList[kLineAutoStartNotChanged].c_str(),
                      caption.c_str(), MB_ICONWARNING);
}

} // namespace station
