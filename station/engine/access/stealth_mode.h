// Stealth mode: the station keeps working with no window on the screen and no taskbar entry,
// only its notification-area icon, whose double click leads to the login. Entered at start
// (stored) or by the stealth dialog's one-shot timer; left at start otherwise and by a login.
#pragma once

#include "access_control.h"
#include "base/settings_dialogs.h"
#include "stealth_port.h"

namespace station {

// What stealth mode asks of the window system.
class StealthWindows {
public:
    virtual ~StealthWindows() = default;
    virtual void HideViewer() = 0;
    // The camera windows of the used slots, then the main form.
    virtual void ShowWindows(bool show) = 0;
    virtual void ShowTrayIcon(bool show) = 0;
    virtual void HideTaskbarEntry(bool hide) = 0;
    // The desktop shows notification-area icons; without them the station could not be
    // reached again once hidden. ReportNoTray tells the operator's error output.
    virtual bool TrayAvailable() const = 0;
    virtual void ReportNoTray() = 0;
    virtual void StopStealthTimer() = 0;
};

class StealthMode : public StealthPort {
public:
    StealthMode(bool& stealth_active, DialogRegistry& dialogs, AccessControl& access,
                StealthWindows& windows)
        : active_(stealth_active), dialogs_(dialogs), access_(access), windows_(windows) {}

    // Frees every open dialog, hides the viewer, the camera windows and the main form, shows
    // the icon and hides the taskbar entry. The diagnostics window stays. Without a
    // notification area it says so and does nothing: false.
    bool EnterStealth() override;
    // Shows the windows again, removes the icon and shows the taskbar entry.
    void LeaveStealth() override;
    // The stealth dialog's one-shot timer: stopped first, then the station is locked (never
    // a login) and hidden, unless the desktop has no notification area.
    void StealthModeTimerTimer();

private:
    // The desktop shows the icon; otherwise the error output says why stealth is not entered.
    bool tray_or_report();
    // What entering does once the tray is there.
    void hide();

    bool& active_;
    DialogRegistry& dialogs_;
    AccessControl& access_;
    StealthWindows& windows_;
};

} // namespace station
