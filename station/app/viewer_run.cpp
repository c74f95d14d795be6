#include "viewer_run.h"

#include "station_network.h"
#include "station_program.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace station {

namespace {

// How often the steps look whether a wait is over.
constexpr int kPollMs = 20;

struct Steps {
    QStringList commands;
    int next = 0;
    QString log;
    QElapsedTimer since;
    // linked=<n>: the link's last send seen once it was bound both ways (-1: not yet).
    long long sent_when_bound = -1;
};

bool Idle(const ViewModel& m) {
    for (ViewTimer t : {ViewTimer::PlayTimer, ViewTimer::PlayRewTimer, ViewTimer::Play1Timer,
                        ViewTimer::PlayRew1Timer, ViewTimer::ReqTimer, ViewTimer::SearchTimer}) {
        if (m.TimerOn(t)) {
            return false;
        }
    }
    return !m.Controls.Playing;
}

// Link n's client connection is open, its incoming connection bound (so the other station's
// client connection is open), and a packet went out after that: the other station has bound
// this one's connection with it and parses what comes next.
bool Linked(StationProgram& program, int n, Steps& s) {
    RemStation* link = program.Network().Links().Get(n);
    if (link == nullptr || !link->Socket().Active() || link->BoundPort == 0) {
        s.sent_when_bound = -1;
        return false;
    }
    if (s.sent_when_bound < 0) {
        s.sent_when_bound = link->LastSendTick;
        return false;
    }
    return link->LastSendTick != static_cast<std::uint32_t>(s.sent_when_bound);
}

// Whether a wait is over; every other command is done at once.
bool Ready(StationProgram& program, const QString& name, const QString& value, Steps& s) {
    if (name == "linked") {
        return Linked(program, value.toInt(), s);
    }
    if (name == "idle") {
        return Idle(program.Viewer().Model());
    }
    if (name == "file") {
        return QFile::exists(value);
    }
    return true;
}

void Do(StationProgram& program, TViewForm& form, const QString& name, const QString& value,
        const Steps& s) {
    ViewModel& m = program.Viewer().Model();
    if (name == "show") {
        form.show();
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
        form.grab().save(value, "PNG");
    } else if (name == "log" && !s.log.isEmpty()) {
        QFile out(s.log);
        if (out.open(QIODevice::WriteOnly | QIODevice::Append)) {
            out.write(QString("%1 %2 %3 %4 %5 %6\n")
                          .arg(value)
                          .arg(m.CurPosition)
                          .arg(m.Controls.Playing ? 1 : 0)
                          .arg(m.Controls.Image1Visible ? 1 : 0)
                          .arg(m.Record.zone_x)
                          .arg(s.since.elapsed())
                          .toUtf8());
        }
    }
    form.Sync();
}

} // namespace

void ScheduleViewerSteps(StationProgram& program) {
    const char* steps = std::getenv("TOLM_VIEWER");
    if (steps == nullptr) {
        return;
    }
    auto s = std::make_shared<Steps>();
    s->commands = QString::fromLocal8Bit(steps).split(',', Qt::SkipEmptyParts);
    if (const char* log = std::getenv("TOLM_VIEWER_LOG")) {
        s->log = QString::fromLocal8Bit(log);
    }
    s->since.start();
    QPointer<TViewForm> form(program.Viewer().Form());
    if (!form) {
        return;
    }
    // One step a poll at most, so the events of the one before (answers, timers) run first.
    auto* poll = new QTimer(form);
    QObject::connect(poll, &QTimer::timeout, form, [&program, form, poll, s] {
        if (!form || s->next >= s->commands.size()) {
            poll->stop();
            return;
        }
        const QString& command = s->commands[s->next];
        const QString name = command.section('=', 0, 0);
        const QString value = command.section('=', 1);
        if (!Ready(program, name, value, *s)) {
            return;
        }
        ++s->next;
        if (name == "quit") {
            poll->stop();
            // Closed from the event loop: the close frees the viewer and this timer.
            QTimer::singleShot(0, &program.Form(), [&program] { program.Form().close(); });
            return;
        }
        Do(program, *form, name, value, *s);
    });
    poll->start(kPollMs);
}

} // namespace station
