/*
 * Keeps one QSystemTrayIcon for each (window, id) of the shell's notify-icon messages, created on
 * the first message that is not NIM_DELETE and removed by NIM_DELETE. Its activations become the
 * shell's mouse notifications to that window. ex_style_changed switches every main top-level
 * window between Qt::Window and Qt::Tool.
 */
#include "platform/qt_shell_host.h"

#include "platform/cp1251.h"
#include "win32/shell.h"
#include "win32/window.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

namespace platform {

QtShellHost::QtShellHost(QIcon picture) : picture_(std::move(picture)) {}

QtShellHost::~QtShellHost() = default;

bool QtShellHost::tray_available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QSystemTrayIcon* QtShellHost::tray_icon(HWND window, UINT id) const {
    auto it = icons_.find({window, id});
    return it == icons_.end() ? nullptr : it->second.get();
}

void QtShellHost::icon_changed(DWORD message, const NotifyIcon& icon) {
    const std::pair<HWND, UINT> key{icon.window, icon.id};
    if (message == NIM_DELETE) {
        // The icon may be the one whose click is running now: it goes once that has returned.
        if (auto it = icons_.find(key); it != icons_.end()) {
            it->second.release()->deleteLater();
            icons_.erase(it);
        }
        return;
    }
    // Any message but NIM_DELETE adds the icon if needed; after that each only updates its tip,
    // since every icon shows picture_.
    auto& tray = icons_[key];
    if (!tray) {
        tray = std::make_unique<QSystemTrayIcon>(picture_);
        const HWND window = icon.window;
        const UINT id = icon.id;
        connect(tray.get(), &QSystemTrayIcon::activated, this,
                [window, id](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::DoubleClick) {
                        double_click_notify_icon(window, id, 0);
                    } else if (reason == QSystemTrayIcon::Trigger) {
                        // The up message is sent only if sending the down one succeeded.
                        send_notify_mouse(window, id, WM_LBUTTONDOWN) &&
                            send_notify_mouse(window, id, WM_LBUTTONUP);
                    } else if (reason == QSystemTrayIcon::Context) {
                        send_notify_mouse(window, id, WM_RBUTTONDOWN) &&
                            send_notify_mouse(window, id, WM_RBUTTONUP);
                    }
                });
        tray->show();
    }
    tray->setToolTip(QString::fromStdString(cp1251::to_utf8(icon.tip)));
}

// The window argument is not used: the given style decides for every main top-level window, and
// other top-level widgets are skipped.
void QtShellHost::ex_style_changed(HWND, LONG ex_style) {
    const bool tool = (ex_style & LONG(WS_EX_TOOLWINDOW)) != 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowType() != Qt::Window && w->windowType() != Qt::Tool) {
            continue;
        }
        // Changing a window's flags hides it: it is shown again as it was.
        const bool visible = w->isVisible();
        w->setWindowFlags((w->windowFlags() & ~Qt::WindowType_Mask) |
                          (tool ? Qt::Tool : Qt::Window));
        w->setVisible(visible);
    }
}

} // namespace platform
