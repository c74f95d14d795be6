#include "platform/qt_shell_host.h"
#include "platform/tray_picture.h"
#include "widget_input.h"
#include "win32/shell.h"
#include "win32/window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<LPARAM> received;

LRESULT CALLBACK record(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 59) {
        received.push_back(l);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

TEST(QtShellHost, IconsAreTrayIconsAndTheirDoubleClickComesBackAsTheShellSendsIt) {
    platform::QtShellHost host{QIcon()};
    platform::ScopedShellHost installed(&host);

    WNDCLASSA c{};
    c.lpfnWndProc = record;
    c.lpszClassName = "QtShellHostTest";
    ASSERT_NE(RegisterClassA(&c), 0);
    HWND hwnd = CreateWindowExA(0, "QtShellHostTest", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
    EXPECT_EQ(FindWindowA("Shell_TrayWnd", nullptr) != nullptr,
              QSystemTrayIcon::isSystemTrayAvailable());

    NOTIFYICONDATAA d{};
    d.cbSize = sizeof d;
    d.hWnd = hwnd;
    d.uID = 59;
    d.uFlags = NIF_MESSAGE | NIF_TIP;
    d.uCallbackMessage = WM_USER + 59;
    std::strcpy(d.szTip, "Station");
    // The area is only shown where the desktop has one; the host is driven directly otherwise.
    platform::NotifyIcon icon{hwnd, 59, d.uFlags, d.uCallbackMessage, nullptr, "Station"};
    if (!Shell_NotifyIconA(NIM_ADD, &d)) {
        host.icon_changed(NIM_ADD, icon);
    }
    QSystemTrayIcon* tray = host.tray_icon(hwnd, 59);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip(), "Station");
    if (platform::notify_icons().empty()) {
        // Without the area there is nobody to send the callback: only the icon is checked.
        host.icon_changed(NIM_DELETE, icon);
    } else {
        Q_EMIT tray->activated(QSystemTrayIcon::DoubleClick);
        EXPECT_EQ(received, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                                 WM_LBUTTONUP}));
        ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    }
    EXPECT_EQ(host.tray_icon(hwnd, 59), nullptr);

    QWidget main;
    main.show();
    SetWindowLongA(hwnd, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    EXPECT_EQ(main.windowType(), Qt::Tool);
    EXPECT_TRUE(main.isVisible());
    SetWindowLongA(hwnd, GWL_EXSTYLE, 0);
    EXPECT_EQ(main.windowType(), Qt::Window);
    EXPECT_TRUE(main.isVisible());
    DestroyWindow(hwnd);
}

// The icons' picture: a lens drawn on a transparent square while the program has no icon of
// its own, the program's icon once it has one.
TEST(TrayPicture, ALensUnlessTheProgramHasAnIcon) {
    const QImage lens = platform::tray_picture().pixmap(32, 32).toImage();
    ASSERT_EQ(lens.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(lens.pixel(0, 0)), 0);
    EXPECT_EQ(lens.pixelColor(16, 16), QColor(0x90, 0xD0, 0xFF));
    EXPECT_EQ(lens.pixelColor(16, 6), QColor(0x20, 0x40, 0x80));

    // As the shell shows it, at its two usual sizes.
    QWidget strip;
    auto* row = new QHBoxLayout(&strip);
    for (const int size : {16, 32}) {
        auto* label = new QLabel(&strip);
        label->setPixmap(platform::tray_picture().pixmap(size, size));
        row->addWidget(label);
    }
    strip.show();
    EXPECT_TRUE(tolm_test::SaveScreenshot(strip, TOLM_SCREENSHOT_DIR, "tray_icon.png"));

    QPixmap own(16, 16);
    own.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(own));
    EXPECT_EQ(platform::tray_picture().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    QApplication::setWindowIcon(QIcon());
}

} // namespace
