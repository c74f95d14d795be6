/*
 * Tests the notification-area and window emulation: Shell_NotifyIconA bookkeeping, the tray window
 * lookup, simulated icon clicks, per-window extended style and class registration. Each test
 * window uses record_proc, which records the icon callback messages in received. A Styles host,
 * installed in SetUp and removed in TearDown, records icon and style changes and controls whether
 * the tray exists. SetUp registers the class once per process, then clears received and creates
 * the window before installing the host.
 */
#include "platform/notification_area.h"
#include "win32/errors.h"
#include "win32/shell.h"
#include "win32/window.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Shared by record_proc and the tests, and cleared in each SetUp; each entry is the icon id and
// the mouse message.
std::vector<std::pair<WPARAM, LPARAM>> received;
// When set, a double click deletes the icon from inside the callback, so the rest of the click
// sequence meets a removed icon.
bool remove_on_double_click = false;

LRESULT CALLBACK record_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Only the callback message that data() registers is recorded; anything else goes to the
    // default procedure.
    if (msg == WM_USER + 7) {
        received.emplace_back(wp, lp);
        if (remove_on_double_click && (lp == WM_LBUTTONDBLCLK || lp == WM_RBUTTONDBLCLK)) {
            NOTIFYICONDATAA d{};
            d.cbSize = sizeof d;
            d.hWnd = hwnd;
            d.uID = UINT(wp);
            Shell_NotifyIconA(NIM_DELETE, &d);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// The icon and style changes reach the host in order, and tray decides whether the tray window and
// NIM_ADD exist.
struct Styles : platform::ShellHost {
    bool tray = true;
    bool tray_available() const override { return tray; }
    std::vector<std::pair<DWORD, platform::NotifyIcon>> icons;
    std::vector<LONG> styles;
    void icon_changed(DWORD m, const platform::NotifyIcon& i) override { icons.emplace_back(m, i); }
    void ex_style_changed(HWND, LONG s) override { styles.push_back(s); }
};

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        // A function-local static registers the class only once for the whole process. A second
        // registration would fail with ERROR_CLASS_ALREADY_EXISTS, as the style test shows.
        static bool registered = [] {
            WNDCLASSA c{};
            c.lpfnWndProc = record_proc;
            c.lpszClassName = "ShellTestWindow";
            return RegisterClassA(&c) != 0;
        }();
        ASSERT_TRUE(registered);
        received.clear();
        // The lower-case class name still finds "ShellTestWindow". WS_EX_APPWINDOW is the starting
        // style the style test reads back.
        hwnd_ = CreateWindowExA(WS_EX_APPWINDOW, "shelltestwindow", "", WS_POPUP, 0, 0, 0, 0,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        platform::set_shell_host(&host_);
    }
    void TearDown() override {
        // The host is detached before the window is destroyed.
        platform::set_shell_host(nullptr);
        DestroyWindow(hwnd_);
    }
    NOTIFYICONDATAA data(UINT flags, const char* tip = "") {
        NOTIFYICONDATAA d{};
        d.cbSize = sizeof d;
        d.hWnd = hwnd_;
        d.uID = 3;
        d.uFlags = flags;
        d.uCallbackMessage = WM_USER + 7;
        d.hIcon = reinterpret_cast<HICON>(std::uintptr_t{0x44});
        // Copying at most size - 1 bytes leaves the value-initialised last byte as the zero.
        std::strncpy(d.szTip, tip, sizeof d.szTip - 1);
        return d;
    }
    HWND hwnd_ = nullptr;
    Styles host_;
};

TEST_F(Shell, IconsAreAddedModifiedAndDeletedOnce) {
    auto d = data(NIF_MESSAGE | NIF_ICON | NIF_TIP, "tip");
    // Modify and delete fail until the icon is added, and adding the same window and id twice
    // fails.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &d));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &d));
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));
    auto icons = platform::notify_icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, "tip");
    EXPECT_EQ(icons[0].callback, WM_USER + 7);

    // A tip field without a terminating zero shows its first 63 characters.
    auto full = data(NIF_TIP);
    std::memset(full.szTip, 'x', sizeof full.szTip);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &full));
    EXPECT_EQ(platform::notify_icons()[0].tip, std::string(63, 'x'));
    // A modify that carries only NIF_TIP keeps the callback message set by the add.
    EXPECT_EQ(platform::notify_icons()[0].callback, WM_USER + 7);

    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    EXPECT_TRUE(platform::notify_icons().empty());
    // Six calls were made and three were reported (add, modify, delete), so failed calls never
    // reach the host.
    ASSERT_EQ(host_.icons.size(), 3u);
    EXPECT_EQ(host_.icons[2].first, NIM_DELETE);

    // The tray window is found by a case-insensitive class name, and only while the host reports a
    // tray.
    EXPECT_NE(FindWindowA("shell_traywnd", nullptr), nullptr);
    EXPECT_EQ(FindWindowA("Other", nullptr), nullptr);
    host_.tray = false;
    EXPECT_EQ(FindWindowA("Shell_TrayWnd", nullptr), nullptr);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));
    host_.tray = true;

    auto gone = data(NIF_MESSAGE);
    // A handle that is no window is refused on add.
    gone.hWnd = reinterpret_cast<HWND>(std::uintptr_t{0x7});
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &gone));
}

TEST_F(Shell, DoubleClickArrivesAsTheShellSendsIt) {
    auto d = data(NIF_MESSAGE);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    // The last argument picks the button: 1 gives the right-button sequence and 0 the left, each
    // as down, up, double click, up.
    ASSERT_TRUE(platform::double_click_notify_icon(hwnd_, 3, 1));
    const std::vector<std::pair<WPARAM, LPARAM>> want{
        {3, WM_RBUTTONDOWN}, {3, WM_RBUTTONUP}, {3, WM_RBUTTONDBLCLK}, {3, WM_RBUTTONUP}};
    EXPECT_EQ(received, want);
    // Id 4 has no icon, so no message is sent.
    EXPECT_FALSE(platform::send_notify_mouse(hwnd_, 4, WM_LBUTTONDOWN));

    // An icon that its double click removes gets no last up; the double click still arrived.
    received.clear();
    remove_on_double_click = true;
    ASSERT_TRUE(platform::double_click_notify_icon(hwnd_, 3, 0));
    remove_on_double_click = false;
    const std::vector<std::pair<WPARAM, LPARAM>> without_last_up{
        {3, WM_LBUTTONDOWN}, {3, WM_LBUTTONUP}, {3, WM_LBUTTONDBLCLK}};
    EXPECT_EQ(received, without_last_up);
    EXPECT_TRUE(platform::notify_icons().empty());
    // The icon the double click removed can no longer be clicked.
    EXPECT_FALSE(platform::double_click_notify_icon(hwnd_, 3, 0));

    platform::set_cursor_pos(12, -3);
    POINT p{};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, -3);
}

TEST_F(Shell, ExtendedStyleIsKeptPerWindow) {
    EXPECT_EQ(GetWindowLongA(hwnd_, GWL_EXSTYLE), LONG(WS_EX_APPWINDOW));
    // SetWindowLongA returns the previous value; the repeated, unchanged set produces no second
    // host report.
    EXPECT_EQ(SetWindowLongA(hwnd_, GWL_EXSTYLE, WS_EX_TOOLWINDOW), LONG(WS_EX_APPWINDOW));
    EXPECT_EQ(SetWindowLongA(hwnd_, GWL_EXSTYLE, WS_EX_TOOLWINDOW), LONG(WS_EX_TOOLWINDOW));
    EXPECT_EQ(host_.styles, std::vector<LONG>{LONG(WS_EX_TOOLWINDOW)});
    // Only GWL_EXSTYLE is served: another index gives 0 with ERROR_INVALID_INDEX, and a null
    // window gives 0 with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(GetWindowLongA(hwnd_, -16), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetWindowLongA(nullptr, GWL_EXSTYLE), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));

    WNDCLASSA again{};
    again.lpfnWndProc = record_proc;
    again.lpszClassName = "SHELLTESTWINDOW";
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

} // namespace
