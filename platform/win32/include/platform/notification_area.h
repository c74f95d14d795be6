// The shell's side of the notification area and of the application window's taskbar entry:
// tests read the icons and click them; the program's window system (platform/qtui) installs a
// host that shows the icons and applies extended styles to its windows.
#pragma once

#include "win32/types.h"

#include <string>
#include <vector>

namespace platform {

// One icon as Shell_NotifyIconA left it.
struct NotifyIcon {
    HWND window = nullptr;
    UINT id = 0;
    UINT flags = 0; // the NIF_* fields ever given
    UINT callback = 0;
    HICON icon = nullptr;
    std::string tip; // CP1251, at most 63 characters
};

// The icons in the order they were added.
std::vector<NotifyIcon> notify_icons();

// The mouse on an icon: the icon's callback message with `mouse_message` goes to its window
// (SendMessageA, on the calling thread). False when there is no such icon or it has no
// callback message.
bool send_notify_mouse(HWND window, UINT id, UINT mouse_message);
// A double click as the shell reports it: down, up, double click, up of `button` (0 left,
// 1 right, 2 middle). True once the double click was delivered; the last up goes only to an
// icon still there.
bool double_click_notify_icon(HWND window, UINT id, int button);

// Where GetCursorPos answers.
void set_cursor_pos(int x, int y);

// Who shows the area and the taskbar (null: nobody; icons are only kept).
class ShellHost {
public:
    virtual ~ShellHost() = default;
    // After NIM_ADD, NIM_MODIFY or NIM_DELETE succeeded, with the icon's new state.
    virtual void icon_changed(DWORD message, const NotifyIcon& icon) = 0;
    // After SetWindowLongA(GWL_EXSTYLE) changed a window's extended style.
    virtual void ex_style_changed(HWND window, LONG ex_style) = 0;
    // The desktop shows a notification area: without one, NIM_ADD fails and FindWindowA finds
    // no taskbar.
    virtual bool tray_available() const { return true; }
};
void set_shell_host(ShellHost* host);
ShellHost* shell_host();

} // namespace platform
