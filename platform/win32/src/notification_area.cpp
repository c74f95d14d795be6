// The notification area: the icons kept in the order they were added, the cursor position,
// and the installed shell host.
#include "platform/notification_area.h"
#include "platform/window_table.h"
#include "win32/shell.h"
#include "win32/window.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <mutex>

namespace platform {
namespace {

// area_mutex guards the icon list, the cursor and the host pointer. The list is allocated on first
// use and never deleted here, so calls made while the process ends still find it.
std::mutex area_mutex;
std::vector<NotifyIcon>& area() {
    static auto* icons = new std::vector<NotifyIcon>;
    return *icons;
}
POINT cursor{0, 0};
ShellHost* host = nullptr;

// An icon is known by its window and id together. The caller holds area_mutex, and area().end()
// means no such icon.
std::vector<NotifyIcon>::iterator find_icon(HWND window, UINT id) {
    return std::find_if(area().begin(), area().end(),
                        [&](const NotifyIcon& i) { return i.window == window && i.id == id; });
}

// Flags only accumulate: a field given once stays marked even when a later NIM_MODIFY leaves its
// flag out. The tip is copied up to its first NUL and at most sizeof szTip - 1 characters, so a
// tip filling all 128 bytes keeps 127.
void take_fields(NotifyIcon& icon, const NOTIFYICONDATAA& data) {
    icon.flags |= data.uFlags;
    if (data.uFlags & NIF_MESSAGE) {
        icon.callback = data.uCallbackMessage;
    }
    if (data.uFlags & NIF_ICON) {
        icon.icon = data.hIcon;
    }
    if (data.uFlags & NIF_TIP) {
        icon.tip.assign(data.szTip, strnlen(data.szTip, sizeof data.szTip - 1));
    }
}

// With no host installed, the tray counts as available. shell_host takes area_mutex, so this must
// be called without it held; Shell_NotifyIconA checks before it locks.
bool tray_available() {
    ShellHost* h = shell_host();
    return h == nullptr || h->tray_available();
}

// The taskbar: a window that answers nothing.
class TrayWindow : public Window {
public:
    LRESULT send(UINT, WPARAM, LPARAM) override { return 0; }
};

} // namespace

// The copy is taken under the lock, so the caller can walk it while icons are added or removed.
std::vector<NotifyIcon> notify_icons() {
    std::lock_guard lock(area_mutex);
    return area();
}

// The message goes out after the lock is released, because a handler that calls Shell_NotifyIconA
// would otherwise wait on area_mutex. wParam is the icon id and lParam the mouse message. It
// returns false when the icon is gone or never got NIF_MESSAGE.
bool send_notify_mouse(HWND window, UINT id, UINT mouse_message) {
    UINT callback = 0;
    {
        std::lock_guard lock(area_mutex);
        auto it = find_icon(window, id);
        if (it == area().end() || !(it->flags & NIF_MESSAGE)) {
            return false;
        }
        callback = it->callback;
    }
    SendMessageA(window, callback, WPARAM(id), LPARAM(mouse_message));
    return true;
}

// Each button has three consecutive messages: down, up and double click. Button 0 gives
// WM_LBUTTONDOWN, up at +1 and double click at +2. Button 1 gives WM_LBUTTONDOWN + 3, which is
// WM_RBUTTONDOWN. The sequence stops with false at the first message that finds no icon.
bool double_click_notify_icon(HWND window, UINT id, int button) {
    const UINT down = WM_LBUTTONDOWN + 3 * UINT(button);
    if (!send_notify_mouse(window, id, down) || !send_notify_mouse(window, id, down + 1) ||
        !send_notify_mouse(window, id, down + 2)) {
        return false;
    }
    // The double click may have removed the icon: then the shell has nobody to send the
    // last up to.
    send_notify_mouse(window, id, down + 1);
    return true;
}

void set_cursor_pos(int x, int y) {
    std::lock_guard lock(area_mutex);
    cursor = POINT{x, y};
}

void set_shell_host(ShellHost* h) {
    std::lock_guard lock(area_mutex);
    host = h;
}

ShellHost* shell_host() {
    std::lock_guard lock(area_mutex);
    return host;
}

} // namespace platform

extern "C" {

BOOL WINAPI Shell_NotifyIconA(DWORD dwMessage, PNOTIFYICONDATAA lpData) {
    using namespace platform;
    if (lpData == nullptr) {
        return FALSE;
    }
    NotifyIcon changed;
    // This check comes before taking the lock, since tray_available locks area_mutex through
    // shell_host.
    if (dwMessage == NIM_ADD && !tray_available()) {
        return FALSE;
    }
    {
        std::lock_guard lock(area_mutex);
        auto it = find_icon(lpData->hWnd, lpData->uID);
        switch (dwMessage) {
        case NIM_ADD: {
            // Adding fails for a window/id pair already present or for a window IsWindow rejects.
            if (it != area().end() || !IsWindow(lpData->hWnd)) {
                return FALSE;
            }
            NotifyIcon added;
            added.window = lpData->hWnd;
            added.id = lpData->uID;
            // The entry is stored first and take_fields fills the stored one. changed keeps a copy
            // for the host, used after the lock is gone.
            area().push_back(added);
            take_fields(area().back(), *lpData);
            changed = area().back();
            break;
        }
        case NIM_MODIFY:
            if (it == area().end()) {
                return FALSE;
            }
            take_fields(*it, *lpData);
            changed = *it;
            break;
        case NIM_DELETE:
            if (it == area().end()) {
                return FALSE;
            }
            // The copy is taken before erase, because erase invalidates it.
            changed = *it;
            area().erase(it);
            break;
        default:
            return FALSE;
        }
    }
    // The host hears of the change only after the lock is released, with the copy, so a host
    // calling notify_icons is not blocked.
    if (ShellHost* h = shell_host()) {
        h->icon_changed(dwMessage, changed);
    }
    return TRUE;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR) {
    // The tray window is registered once, on the first call, whatever class is asked for. It is
    // then returned only for the class name "Shell_TrayWnd", compared without case, and only while
    // the tray is available. The window name is ignored.
    static const HWND tray = platform::register_window(std::make_shared<platform::TrayWindow>());
    if (lpClassName == nullptr || strcasecmp(lpClassName, "Shell_TrayWnd") != 0 ||
        !platform::tray_available()) {
        return nullptr;
    }
    return tray;
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (lpPoint == nullptr) {
        return FALSE;
    }
    // The cursor is read under the same lock set_cursor_pos writes it with.
    std::lock_guard lock(platform::area_mutex);
    *lpPoint = platform::cursor;
    return TRUE;
}
}
