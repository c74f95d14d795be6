// Stealth mode and start with Windows in the window system: the main form's tray icon `SNI1`,
// taskbar hider `IconHide1`, Run-value component `AMAutoRun1` and one-shot `StealthModeTimer`,
// the engine's StealthMode over the form's windows, and the stealth dialog's menu command.
#pragma once

#include "access/stealth_mode.h"
#include "lifecycle/station_state.h"
#include "ui/shell/am_auto_run.h"
#include "ui/shell/application_window.h"
#include "ui/shell/icon_hide.h"
#include "ui/shell/shell_notify_icon.h"
#include "ui/shell/stealth_form.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class TMain_Kastrel_Form;

namespace station {

class DialogRegistry;
class StationAccess;
class StationLifecycle;

class StationStealth : public QObject, private StealthWindows, private StealthDialogPort {
public:
    StationStealth(TMain_Kastrel_Form& form, StationState& state, StationLifecycle& life,
                   DialogRegistry& dialogs, StationAccess& access);
    ~StationStealth() override;

    // The main menu's StealthMenu: the stealth dialog, unless one is open.
    void StealthMenuClick();

    StealthMode& Mode() { return *mode_; }
    QTimer& StealthModeTimer() { return timer_; }
    TShellNotifyIcon& SNI1() { return *sni_; }
    TIconHide& IconHide1() { return *icon_hide_; }
    TAMAutoRun& AMAutoRun1() { return auto_run_; }
    HWND ApplicationHandle() const { return app_window_.Handle(); }
    TStealthForm* StealthForm() const { return stealth_form_; }

private:
    // StealthWindows
    void HideViewer() override;
    void ShowWindows(bool show) override;
    void ShowTrayIcon(bool show) override;
    void HideTaskbarEntry(bool hide) override;
    bool TrayAvailable() const override;
    void ReportNoTray() override;
    void StopStealthTimer() override;
    // StealthDialogPort
    void ApplyAutoRun(bool on) override;
    void EnableStealthTimer() override;

    // After the dialog's ending: the Run value must be there exactly when AutoStart is set.
    void check_auto_run();

    TMain_Kastrel_Form& form_;
    StationState& state_;
    StationLifecycle& life_;
    DialogRegistry& dialogs_;
    ApplicationWindow app_window_;
    std::unique_ptr<TShellNotifyIcon> sni_;
    std::unique_ptr<TIconHide> icon_hide_;
    TAMAutoRun auto_run_;
    QTimer timer_;
    std::unique_ptr<StealthMode> mode_;
    QPointer<TStealthForm> stealth_form_;
};

} // namespace station
