// Window classes and the windows made from them: each window sends its messages to its class's
// procedure.
#include "platform/window_table.h"
#include "win32/errors.h"
#include "win32/window.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>

namespace {

// Orders class names by comparing bytes after std::tolower, so "Frame" and "FRAME" are one key:
// registering the second fails with ERROR_CLASS_ALREADY_EXISTS, and a lookup finds the class under
// either spelling.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    }
};

// Guards the class map and next_atom; it is held only briefly and never while a window procedure
// runs.
std::mutex classes_mutex;
std::map<std::string, WNDPROC, NoCase>& classes() {
    // The map is allocated once and never deleted, so calls made while other statics are destroyed
    // at exit can still use it.
    static auto* all = new std::map<std::string, WNDPROC, NoCase>;
    return *all;
}
// Each successful registration takes the next atom, 0xC000 first, then 0xC001; failed
// registrations and UnregisterClassA take or give back none, so atoms are never reused.
ATOM next_atom = 0xC000;

class ClassWindow : public platform::Window {
public:
    ClassWindow(WNDPROC proc, bool top_level) : proc_(proc), top_level_(top_level) {}
    void attach(HWND hwnd) { hwnd_ = hwnd; }
    // Every message goes straight to the class procedure, with the handle that attach stored.
    LRESULT send(UINT msg, WPARAM wparam, LPARAM lparam) override {
        return proc_(hwnd_, msg, wparam, lparam);
    }
    void destroy() override { proc_(hwnd_, WM_DESTROY, 0, 0); }
    bool top_level() const override { return top_level_; }

private:
    WNDPROC proc_;
    bool top_level_;
    HWND hwnd_ = nullptr;
};

} // namespace

extern "C" {

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
    if (lpWndClass == nullptr || lpWndClass->lpfnWndProc == nullptr ||
        lpWndClass->lpszClassName == nullptr || *lpWndClass->lpszClassName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(classes_mutex);
    // emplace refuses a name already present, case ignored, and leaves the first procedure
    // registered.
    if (!classes().emplace(lpWndClass->lpszClassName, lpWndClass->lpfnWndProc).second) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    return next_atom++;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE) {
    std::lock_guard lock(classes_mutex);
    // A null name and an unknown name fail with the same error.
    if (lpClassName == nullptr || classes().erase(lpClassName) == 0) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND, HMENU, HINSTANCE, LPVOID) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(classes_mutex);
        auto it = lpClassName != nullptr ? classes().find(lpClassName) : classes().end();
        if (it == classes().end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // The procedure is copied out so the class lock can be released before register_window;
        // unregistering the class later does not touch windows already made.
        proc = it->second;
    }
    // Only a window without WS_CHILD counts as top level, which decides whether SendMessageA's
    // HWND_BROADCAST reaches it.
    auto window = std::make_shared<ClassWindow>(proc, (dwStyle & WS_CHILD) == 0);
    HWND hwnd = platform::register_window(
        window, platform::WindowPlacement{(dwStyle & WS_VISIBLE) != 0, X, Y, nWidth, nHeight});
    // attach must follow register_window, because the handle exists only once the table has
    // assigned it.
    window->attach(hwnd);
    // The table starts every window with extended style 0, so a non-zero dwExStyle goes through
    // SetWindowLongA and reaches the shell host as a change.
    SetWindowLongA(hwnd, GWL_EXSTYLE, LONG(dwExStyle));
    return hwnd;
}

// Answers 0 to every message.
LRESULT WINAPI DefWindowProcA(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
}
