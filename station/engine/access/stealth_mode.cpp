#include "stealth_mode.h"

namespace station {

void StealthMode::EnterStealth() {
    dialogs_.Free(kStealthFrees);
    windows_.HideViewer();
    windows_.ShowWindows(false);
    windows_.ShowTrayIcon(true);
    windows_.HideTaskbarEntry(true);
    active_ = true;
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
    if (!windows_.TrayAvailable()) {
        windows_.ReportNoTray();
        return;
    }
    access_.Lock();
    EnterStealth();
}

} // namespace station
