// What form tests do to widgets: free what was deleted later, press and release the mouse,
// save a screenshot.
#pragma once

#include <QEvent>
#include <QPoint>
#include <QString>

class QWidget;

namespace tolm_test {

// Frees the objects whose deleteLater ran (as the event loop would next).
void DrainDeletes();
// DrainDeletes, then the events pending now (what the freeing posted).
void DrainDeletesAndEvents();
// Sends a left-button mouse event of `type` at `at` (in `target`'s coordinates) to `target`.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& at);
// Saves a picture of `w` as `name` in folder `dir` (made when missing); whether it was written.
bool SaveScreenshot(QWidget& w, const QString& dir, const QString& name);

} // namespace tolm_test
