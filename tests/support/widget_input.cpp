/*
 * Drives widgets synchronously from tests: flushes deferred deletes and pending events, sends a
 * synthetic left-button mouse event straight to a widget, and saves a widget's grab.
 */
#include "widget_input.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

namespace tolm_test {

void DrainDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DrainDeletesAndEvents() {
    DrainDeletes();
    QCoreApplication::processEvents();
}

void SendMouse(QWidget* target, QEvent::Type type, const QPoint& at) {
    // After a release no button is held, so only then is the buttons state empty; press and move
    // carry the left button.
    QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

bool SaveScreenshot(QWidget& w, const QString& dir, const QString& name) {
    QDir().mkpath(dir);
    return w.grab().save(dir + "/" + name);
}

} // namespace tolm_test
