#include "stealth_mode.h"

namespace station {

bool StealthMode::tray_or_report() {
    // Hidden without an icon, the station could never be reached again.
    if (windows_.TrayAvailable()) {
        return true;
    }
    windows_.ReportNoTray();
    return false;
}

void StealthMode::hide() {
    dialogs_.Free(kStealthFrees);
    windows_.HideViewer();
    windows_.ShowWindows(false);
    windows_.ShowTrayIcon(true);
    windows_.HideTaskbarEntry(true);
    active_ = true;
}

bool StealthMode::EnterStealth() {
    if (!tray_or_report()) {
        return false;
    }
    hide();
    return true;
}

void StealthMode::LeaveStealth() {
    windows_.ShowWindows(true);
    windows_.ShowTrayIcon(false);
    windows_.HideTaskbarEntry(false);
    active_ = false;
}

void StealthMode::StealthModeTimerTimer() {
    // Stopped before anything else: the timer repeats, and nothing here may run twice.
    windows_.StopStealthTimer();
    // Checked before the lock: without a tray the station stays as it is.
    if (!tray_or_report()) {
        return;
    }
    access_.Lock();
    hide();
}

} // namespace station
