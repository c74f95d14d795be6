/*
 * Polls window exposure through RunLoopUntil so the event loop keeps delivering the window
 * system's map and unmap notices during the wait. Exposure is awaited only on xcb; elsewhere
 * MinimiseAndRestore just requests the state changes and succeeds.
 */
#include "x_screen.h"

#include "event_loop.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

namespace tolm_test {

namespace {

bool Exposed(const QWidget& w) {
    const QWindow* handle = w.windowHandle();
    // A widget never shown has no native window yet, which counts as not exposed.
    return handle != nullptr && handle->isExposed();
}

} // namespace

bool OnXServer() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool WaitExposed(QWidget& w, int timeout_ms) {
    return RunLoopUntil([&] { return Exposed(w); }, timeout_ms);
}

bool MinimiseAndRestore(QWidget& w, int timeout_ms) {
    w.showMinimized();
    if (OnXServer() && !RunLoopUntil([&] { return !Exposed(w); }, timeout_ms)) {
        return false;
    }
    w.showNormal();
    w.raise();
    w.activateWindow();
    return !OnXServer() || WaitExposed(w, timeout_ms);
}

QImage GrabScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 asks for the whole screen; without a primary screen the result is a null image.
    return screen != nullptr ? screen->grabWindow(0).toImage() : QImage();
}

QString ShotsDir() {
    const char* dir = std::getenv("TOLM_SHOTS");
    return dir != nullptr && *dir != '\0' ? QString::fromLocal8Bit(dir)
                                          : QStringLiteral("screenshots");
}

bool SaveScreen(const QString& name) {
    QDir().mkpath(ShotsDir());
    return GrabScreen().save(ShotsDir() + "/" + name);
}

} // namespace tolm_test
