// The window table and the message calls on it.
#include "platform/window_table.h"
#include "platform/notification_area.h"
#include "win32/errors.h"
#include "win32/threads.h"
#include "win32/window.h"

#include <map>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// One window's record: its object, the placement the show, enable and position calls read and
// change, its creating thread and its extended style.
struct Entry {
    std::shared_ptr<Window> window;
    WindowPlacement placement;
    // GetWindowThreadProcessId reports this thread whichever thread asks.
    DWORD thread = 0; // the creating thread
    // Starts at 0; GWL_EXSTYLE is the only window long stored.
    LONG ex_style = 0;
};

// Guards the table and next_handle. std::mutex is not recursive, so a callback given to
// with_entry, with_placement or with_ex_style must not call anything that locks it again, such as
// lookup_window or IsWindow.
std::mutex table_mutex;
std::map<HWND, Entry>& table() {
    // Allocated once and never deleted, so the table stays usable during static destruction at
    // exit.
    static auto* windows = new std::map<HWND, Entry>;
    return *windows;
}

// Runs `use` on the entry of `hwnd` under the table lock; false for an unknown window.
template <typename F> bool with_entry(HWND hwnd, F use) {
    // The lock is held for the whole of `use`, so it sees and changes the entry with no other
    // thread in between.
    std::lock_guard lock(table_mutex);
    auto it = table().find(hwnd);
    if (it == table().end()) {
        return false;
    }
    use(it->second);
    return true;
}

// Runs `change` on the placement of `hwnd` under the table lock; false for an unknown window.
template <typename F> bool with_placement(HWND hwnd, F change) {
    return with_entry(hwnd, [&](Entry& e) { change(e.placement); });
}

// Runs `use` on the extended style of `hwnd` (GWL_EXSTYLE, the one window long kept) under the
// table lock; false with the last error set for an unknown window or another index.
template <typename F> bool with_ex_style(HWND hwnd, int index, F use) {
    std::lock_guard lock(table_mutex);
    auto it = table().find(hwnd);
    if (it == table().end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // The handle is checked before the index, so an unknown window with a wrong index reports
    // ERROR_INVALID_WINDOW_HANDLE.
    if (index != GWL_EXSTYLE) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    use(it->second.ex_style);
    return true;
}
// Handles are 0x10010, 0x10014, 0x10018 and so on, one step of 4 per window. Because they only
// grow and are never reused, a stale handle cannot name a newer window, and the map's ascending
// order is the order of creation.
ULONG_PTR next_handle = 0x10010;

} // namespace

HWND register_window(std::shared_ptr<Window> window, WindowPlacement placement) {
    std::lock_guard lock(table_mutex);
    auto hwnd = reinterpret_cast<HWND>(next_handle);
    next_handle += 4;
    // The recorded thread is the one calling register_window, for example the thread that runs
    // CreateWindowExA.
    table().emplace(hwnd, Entry{std::move(window), placement, GetCurrentThreadId()});
    return hwnd;
}

// A copy of the shared_ptr is returned, so the caller can use the window after the lock is
// released, even if the window leaves the table meanwhile; an unknown handle gives nullptr.
std::shared_ptr<Window> lookup_window(HWND hwnd) {
    std::lock_guard lock(table_mutex);
    auto it = table().find(hwnd);
    return it == table().end() ? nullptr : it->second.window;
}

bool window_placement(HWND hwnd, WindowPlacement& out) {
    return with_placement(hwnd, [&](WindowPlacement& p) { out = p; });
}

// Erasing drops only the table's reference; a window still held from lookup_window lives until
// that holder lets it go.
bool unregister_window(HWND hwnd) {
    std::lock_guard lock(table_mutex);
    return table().erase(hwnd) != 0;
}

} // namespace platform

extern "C" {

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        // Handlers may open or close windows: send to a snapshot, newest first, skipping
        // windows that left the table meanwhile.
        std::vector<HWND> targets;
        {
            // The targets are gathered under the lock and sent to after it is released, since a
            // handler that destroys or looks up a window locks the table itself.
            std::lock_guard lock(platform::table_mutex);
            for (const auto& [hwnd, entry] : platform::table()) {
                if (entry.window->top_level()) {
                    targets.push_back(hwnd);
                }
            }
        }
        // Keys ascend with creation, so walking them in reverse sends to the newest window first.
        for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
            if (auto window = platform::lookup_window(*it)) {
                window->send(Msg, wParam, lParam);
            }
        }
        // A broadcast always answers 0, whatever the handlers return.
        return 0;
    }
    auto window = platform::lookup_window(hWnd);
    // An unknown handle answers 0, which looks the same as a procedure that returned 0.
    return window ? window->send(Msg, wParam, lParam) : 0;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto window = platform::lookup_window(hWnd);
    // FALSE both for an unknown window and when the window's post refuses the message.
    return window && window->post(Msg, wParam, lParam) ? TRUE : FALSE;
}

BOOL WINAPI IsWindow(HWND hWnd) {
    return platform::lookup_window(hWnd) ? TRUE : FALSE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    DWORD thread = 0;
    // For an unknown window the result is 0 and *lpdwProcessId is left untouched.
    if (!platform::with_entry(hWnd, [&](const platform::Entry& e) { thread = e.thread; })) {
        return 0;
    }
    if (lpdwProcessId != nullptr) {
        *lpdwProcessId = GetCurrentProcessId();
    }
    return thread;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    bool was_visible = false;
    platform::with_placement(hWnd, [&](platform::WindowPlacement& p) {
        was_visible = p.visible;
        // Every command except SW_HIDE shows the window. The result is the earlier visibility, and
        // FALSE for an unknown window.
        p.visible = nCmdShow != SW_HIDE;
    });
    return was_visible ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    platform::WindowPlacement p;
    return platform::window_placement(hWnd, p) && p.visible ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
    // The insert-after handle is ignored, so no z order is kept. SWP_SHOWWINDOW is tested first,
    // so with both show and hide flags the window ends up visible. With SWP_NOMOVE and cx = 300,
    // cy = 200, only the size becomes 300 x 200.
    return platform::with_placement(hWnd,
                                    [&](platform::WindowPlacement& p) {
                                        if (!(uFlags & SWP_NOMOVE)) {
                                            p.x = X;
                                            p.y = Y;
                                        }
                                        if (!(uFlags & SWP_NOSIZE)) {
                                            p.width = cx;
                                            p.height = cy;
                                        }
                                        if (uFlags & SWP_SHOWWINDOW) {
                                            p.visible = true;
                                        } else if (uFlags & SWP_HIDEWINDOW) {
                                            p.visible = false;
                                        }
                                    })
               ? TRUE
               : FALSE;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    auto window = platform::lookup_window(hWnd);
    if (!window) {
        return FALSE;
    }
    // destroy runs before the window leaves the table, so a procedure handling WM_DESTROY can
    // still find its own handle.
    window->destroy();
    platform::unregister_window(hWnd);
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    platform::WindowPlacement p;
    if (lpPoint == nullptr || !platform::window_placement(hWnd, p)) {
        return FALSE;
    }
    // Only this window's own origin is used: at x = 100, y = 50, the screen point (130, 70)
    // becomes (30, 20).
    lpPoint->x -= p.x;
    lpPoint->y -= p.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    platform::WindowPlacement p;
    if (lpPoint == nullptr || !platform::window_placement(hWnd, p)) {
        return FALSE;
    }
    // The reverse of ScreenToClient: (30, 20) in the same window becomes (130, 70).
    lpPoint->x += p.x;
    lpPoint->y += p.y;
    return TRUE;
}
}

extern "C" {

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    bool was_disabled = false;
    platform::with_placement(hWnd, [&](platform::WindowPlacement& p) {
        was_disabled = !p.enabled;
        p.enabled = bEnable != FALSE;
    });
    // Answers whether the window was disabled before, not whether the call succeeded; an unknown
    // window gives FALSE.
    return was_disabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    platform::WindowPlacement p;
    return platform::window_placement(hWnd, p) && p.enabled ? TRUE : FALSE;
}

BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    // TRUE only for a known window whose procedure answers WM_SETTEXT with non-zero.
    return IsWindow(hWnd) && SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString))
               ? TRUE
               : FALSE;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (lpString == nullptr || nMaxCount <= 0) {
        return 0;
    }
    // The buffer is emptied first, so it holds "" when the window is unknown or its procedure
    // writes nothing.
    lpString[0] = '\0';
    // The count is whatever the procedure answers to WM_GETTEXT.
    return int(
        SendMessageA(hWnd, WM_GETTEXT, WPARAM(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}
}

extern "C" {

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
    LONG style = 0;
    // On failure the result is 0 and with_ex_style has set the last error.
    platform::with_ex_style(hWnd, nIndex, [&](LONG& s) { style = s; });
    return style;
}

LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong) {
    LONG before = 0;
    if (!platform::with_ex_style(hWnd, nIndex, [&](LONG& s) {
            before = s;
            s = dwNewLong;
        })) {
        return 0;
    }
    // Clearing the last error lets a caller tell an earlier value of 0 from a failure, which also
    // returns 0.
    SetLastError(0);
    if (before != dwNewLong) {
        // The host hears only of real changes, and after the table lock has been released, so it
        // may call back into the table.
        if (platform::ShellHost* host = platform::shell_host()) {
            host->ex_style_changed(hWnd, dwNewLong);
        }
    }
    return before;
}
}
