// The station program: one instance per machine, the main form with its two-stage start-up,
// the recording viewer and the diagnostics window, then the message loop.
//
// For a run without an operator (the run script, the tests), the environment may ask for:
//   TOLM_MESSAGES=stderr   message boxes and beeps written to stderr, answered with the
//                          default button, instead of shown (the platform's start-up code);
//   TOLM_CAMERAS=<k:c,...> camera windows opened once capture runs, window i showing camera
//                          c of chip k, laid out side by side;
//   TOLM_SCREENSHOT=<file> a PNG of the main form with its menus opened and its camera
//                          windows, 2.5 s after start (the windows of the stored
//                          configuration and of the list have shown live video by then),
//                          or TOLM_SCREENSHOT_MS=<n> ms after start; a list "<n>,<m>,..."
//                          takes one picture at each time, picture i (from 1) into the file
//                          with "-i" before its extension (the windows' list alike);
//   TOLM_SCREENSHOT_WINDOWS=<file>  with the screenshot, its camera windows, one a line:
//                          the video panel's place in the PNG (x y width height), a tab and
//                          the window's caption in UTF-8;
//   TOLM_MONITOR_CLICKS=<ms>:<slot>:<monitor>,...  at ms after start, item <monitor> of the
//                          monitor menu of the camera window in <slot> chosen, as by a click;
//   TOLM_RUN_MS=<n>        the main form closed normally n ms after start (0: not at all);
//   TOLM_VIEWER, TOLM_VIEWER_LOG  steps of the recording viewer (viewer_run.h).
#include "camera_windows_run.h"
#include "ui/live/chanel_form.h"
#include "form_snapshot.h"
#include "ui/main/main_form.h"
#include "lifecycle/startup.h"
#include "station_program.h"
#include "viewer_run.h"
#include "ui/shell/previous_instance.h"

#include <win32/errors.h>
#include <win32/synch.h>
#include <win32/winmain.h>
#include <win32_owners/unique_handle.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// `path` with `suffix` before its extension.
QString numbered(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty()) {
        return path;
    }
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype slash = path.lastIndexOf('/');
    return dot > slash ? path.left(dot) + suffix + path.mid(dot) : path + suffix;
}

// The unattended-run requests of the environment.
void schedule_unattended_steps(station::StationProgram& program) {
    TMain_Kastrel_Form& form = program.Form();
    QPointer<TMain_Kastrel_Form> target(&form);
    if (const char* list = env("TOLM_CAMERAS")) {
        const auto wanted = station::ParseCameraList(list);
        // After the second stage has started capture (100 ms after the first).
        QTimer::singleShot(400, &form, [target, &program, wanted] {
            if (!target) {
                return;
            }
            // Below the form, clear of its settings menu (the screenshot shows it opened).
            const QMenu* menu = target->Menu("Adj_Par_Menu");
            const int room = menu != nullptr ? menu->sizeHint().height() : 0;
            const QPoint origin = target->frameGeometry().bottomLeft() + QPoint(0, room + 32);
            int i = 0;
            for (const auto& [chip, camera] : wanted) {
                if (station::TFormChanel* w = station::OpenCameraWindow(program, chip, camera)) {
                    w->move(origin + QPoint((i % 4) * (w->frameGeometry().width() + 8),
                                            (i / 4) * (w->frameGeometry().height() + 8)));
                    ++i;
                }
            }
        });
    }
    if (const char* file = env("TOLM_SCREENSHOT")) {
        const QString path = QString::fromLocal8Bit(file);
        const char* list = env("TOLM_SCREENSHOT_WINDOWS");
        const QString list_path = list != nullptr ? QString::fromLocal8Bit(list) : QString();
        const char* at = env("TOLM_SCREENSHOT_MS");
        std::vector<int> times;
        for (const QString& t : QString(at != nullptr ? at : "").split(',')) {
            if (t.toInt() > 0) {
                times.push_back(t.toInt());
            }
        }
        if (times.empty()) {
            times.push_back(2500);
        }
        for (std::size_t i = 0; i < times.size(); ++i) {
            const QString suffix = times.size() > 1 ? QString("-%1").arg(i + 1) : QString();
            // Once the camera windows (of the stored configuration or the list) show pictures.
            QTimer::singleShot(
                times[i], &form,
                [target, path = numbered(path, suffix), list_path = numbered(list_path, suffix)] {
                    if (!target) {
                        return;
                    }
                    std::vector<station::SnapshotWindow> windows;
                    station::MainFormSnapshot(*target, &windows).save(path, "PNG");
                    if (!list_path.isEmpty()) {
                        QFile out(list_path);
                        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                            for (const station::SnapshotWindow& w : windows) {
                                out.write(QString("%1 %2 %3 %4\t%5\n")
                                              .arg(w.panel.x())
                                              .arg(w.panel.y())
                                              .arg(w.panel.width())
                                              .arg(w.panel.height())
                                              .arg(w.caption)
                                              .toUtf8());
                            }
                        }
                    }
                });
        }
    }
    if (const char* clicks = env("TOLM_MONITOR_CLICKS")) {
        for (const QString& click : QString(clicks).split(',')) {
            const QStringList parts = click.split(':');
            if (parts.size() != 3 || parts[0].toInt() <= 0) {
                continue;
            }
            const int slot = parts[1].toInt();
            const QString item = QString("Mon%1").arg(parts[2].toInt());
            QTimer::singleShot(parts[0].toInt(), &form, [target, slot, item] {
                if (!target) {
                    return;
                }
                for (station::TFormChanel* w : station::CameraWindowsOf(*target)) {
                    QAction* action = w->findChild<QAction*>(item);
                    if (w->Window().ChanelNumber == slot && action != nullptr) {
                        action->trigger();
                    }
                }
            });
        }
    }
    const char* ms = env("TOLM_RUN_MS");
    if (ms != nullptr && std::atoi(ms) > 0) {
        QTimer::singleShot(std::atoi(ms), &form, [target] {
            if (target) {
                target->close();
            }
        });
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The mutex named after the program, held to the end (the refusal below uses the event).
    const station::TPreviousInstance previous_instance("tolm");
    // A second instance ends at once, silently, before any form exists.
    const win32_owners::UniqueHandle instance(
        CreateEventA(nullptr, FALSE, FALSE, station::kSingleInstanceEventName));
    if (!instance || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0;
    }

    QApplication::setQuitOnLastWindowClosed(false);
    auto program = std::make_unique<station::StationProgram>();
    if (program->Start()) {
        schedule_unattended_steps(*program);
        station::ScheduleViewerSteps(*program);
    }
    const int status = QApplication::exec();
    program.reset();
    return status;
}
