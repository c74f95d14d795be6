// What form tests do on a real X server with a window manager (tools/x-run.sh): know that they
// are there, wait for a window to be exposed, minimise and restore it as the window manager
// does, grab the whole screen. On `offscreen` the same calls do what that platform can.
#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace tolm_test {

// Whether Qt runs on the xcb platform (an X server, and under x-run.sh a window manager).
bool OnXServer();
// Waits until `w`'s window is exposed (mapped and drawable); whether it was within the time.
// The default wait is long: on a loaded machine the window manager may take seconds to map.
bool WaitExposed(QWidget& w, int timeout_ms = 20000);
// Minimises `w` through the window manager, waits until it is no longer exposed, restores it
// and waits until it is exposed again: the path an operator takes with the title bar.
// Whether both steps completed. On `offscreen` only the window state changes.
bool MinimiseAndRestore(QWidget& w, int timeout_ms = 20000);
// The whole screen as the X server holds it (what is really drawn), or a window's grab on
// `offscreen`, where there is no screen content.
QImage GrabScreen();
// The folder for screenshots of tests (TOLM_SHOTS, else "screenshots" in the working folder).
QString ShotsDir();
// Saves GrabScreen() as `name` in ShotsDir(); whether it was written.
bool SaveScreen(const QString& name);

} // namespace tolm_test
