#include "viewer_run.h"

#include "station_program.h"

#include <QFile>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cmath>
#include <cstdlib>

namespace station {

namespace {

void Step(StationProgram& program, const QString& command, const QString& log) {
    TViewForm* form = program.Viewer().Form();
    if (form == nullptr) {
        return;
    }
    ViewModel& m = program.Viewer().Model();
    const QString name = command.section('=', 0, 0);
    const QString value = command.section('=', 1);
    if (name == "show") {
        form->show();
    } else if (name == "station") {
        for (int i = 0; i <= kRemoteStationCount && m.ViewStation != value.toInt(); ++i) {
            m.StopAllPlay();
            m.RemBtnMouseDown(RemButton::Left);
        }
    } else if (name == "start") {
        m.LRewButClick();
    } else if (name == "end") {
        m.RRewButClick();
    } else if (name == "back") {
        m.L1ButClick();
    } else if (name == "forward") {
        m.R1ButClick();
    } else if (name == "stop") {
        m.StopButClick();
    } else if (name == "requestoff") {
        m.FiltrBoxClickCheck(FilterList::Request, std::vector<bool>(kCameraCount, false));
    } else if (name == "search") {
        const double days = value.toDouble();
        m.SetDTP2Date(std::floor(days));
        m.SetDTP1Time(days - std::floor(days));
        m.SearchBtnClick();
    } else if (name == "shot") {
        form->grab().save(value, "PNG");
    } else if (name == "log" && !log.isEmpty()) {
        QFile out(log);
        if (out.open(QIODevice::WriteOnly | QIODevice::Append)) {
            out.write(QString("%1 %2 %3 %4 %5\n")
                          .arg(value)
                          .arg(m.CurPosition)
                          .arg(m.Controls.Playing ? 1 : 0)
                          .arg(m.Controls.Image1Visible ? 1 : 0)
                          .arg(m.Record.zone_x)
                          .toUtf8());
        }
    }
    form->Sync();
}

} // namespace

void ScheduleViewerSteps(StationProgram& program) {
    const char* steps = std::getenv("TOLM_VIEWER");
    if (steps == nullptr) {
        return;
    }
    const char* log = std::getenv("TOLM_VIEWER_LOG");
    const QString log_path = log != nullptr ? QString::fromLocal8Bit(log) : QString();
    QPointer<TViewForm> form(program.Viewer().Form());
    for (const QString& step : QString::fromLocal8Bit(steps).split(',', Qt::SkipEmptyParts)) {
        const int ms = step.section(':', 0, 0).toInt();
        const QString command = step.section(':', 1);
        QTimer::singleShot(ms, form, [&program, form, command, log_path] {
            if (form) {
                Step(program, command, log_path);
            }
        });
    }
}

} // namespace station
