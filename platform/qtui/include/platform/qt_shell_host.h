// The notification area and the taskbar through Qt: each icon of Shell_NotifyIconA is a
// QSystemTrayIcon whose clicks come back as the shell's mouse messages (a double click as
// down, up, double click, up of the left button); an application window given
// WS_EX_TOOLWINDOW takes the program's main windows off the taskbar (Qt::Tool).
#pragma once

#include "platform/notification_area.h"

#include <QIcon>
#include <QObject>
#include <map>
#include <memory>
#include <utility>

class QSystemTrayIcon;

namespace platform {

class QtShellHost : public QObject, public ShellHost {
public:
    // `picture`: what every icon shows (the icons' handles carry no picture here).
    explicit QtShellHost(QIcon picture);
    ~QtShellHost() override;

    void icon_changed(DWORD message, const NotifyIcon& icon) override;
    void ex_style_changed(HWND window, LONG ex_style) override;
    bool tray_available() const override;

    // The tray icon of (window, id), or null.
    QSystemTrayIcon* tray_icon(HWND window, UINT id) const;

private:
    QIcon picture_;
    std::map<std::pair<HWND, UINT>, std::unique_ptr<QSystemTrayIcon>> icons_;
};

// Installs the host for its lifetime.
class ScopedShellHost {
public:
    explicit ScopedShellHost(ShellHost* host) { set_shell_host(host); }
    ~ScopedShellHost() { set_shell_host(nullptr); }
    ScopedShellHost(const ScopedShellHost&) = delete;
    ScopedShellHost& operator=(const ScopedShellHost&) = delete;
};

} // namespace platform
