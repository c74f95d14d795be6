// What form tests do to widgets: find a named child, free what was deleted later, press and
// release the mouse, save a screenshot.
#pragma once

#include <QEvent>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace tolm_test {

// The child of `root` named `name`, of type W; a failure of the test when there is none.
template <class W> W* FindChild(QWidget* root, const char* name) {
    W* w = root->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Frees the objects whose deleteLater ran (as the event loop would next).
void DrainDeletes();
// DrainDeletes, then the events pending now (what the freeing posted).
void DrainDeletesAndEvents();
// Sends a left-button mouse event of `type` at `at` (in `target`'s coordinates) to `target`.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& at);
// Saves a picture of `w` as `name` in folder `dir` (made when missing); whether it was written.
bool SaveScreenshot(QWidget& w, const QString& dir, const QString& name);

} // namespace tolm_test
