// The viewer on a remote station's archive: the requests it posts on the link, the answers and
// the continuation of a run by each (the table by code and ReqPosition), the 10 s time-out,
// checked answer values, and browsing and the time search over two stations' links joined by
// a fake wire.
#include "view_fixture.h"

#include "live_fakes.h"
#include "manual_clock.h"
#include "network_fakes.h"
#include "network/rem_stations.h"
#include "viewer/view_time.h"

#include <cmath>
#include <limits>

namespace viewer_test {
namespace {

using network_test::FakeClientSocket;
using network_test::FakeConnection;
using network_test::FakeServer;

// A station's links over fake sockets, its link 1 joined to the other side's listening socket.
struct Side : live_test::FakeLiveStation {
    Side(ViewerPort& viewer, const archive::ArchiveContext& ctx, int serverPort) {
        settings.ServerPort = serverPort;
        links = std::make_unique<RemStations>(RemHost{settings, networkOn, live, ctx, viewer},
                                              server, [this](ClientSocketEvents& e) {
                                                  auto sock = std::make_unique<FakeClientSocket>(e);
                                                  socket = sock.get();
                                                  return sock;
                                              });
        server.events = links.get();
    }
    SettingsState settings;
    bool networkOn = true;
    FakeServer server;
    std::unique_ptr<RemStations> links;
    FakeClientSocket* socket = nullptr;
};

class RemoteView : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        for (int id = 0; id < 8; ++id) {
            put(id, 1 + id, id % 2 == 0, id % 2 == 1);
        }
        a = std::make_unique<Side>(model->Port(), ctx, 2001);
    }
    std::function<RemStation*(int)> Links() override {
        return [this](int n) { return a ? a->links->Get(n) : nullptr; };
    }

    // The viewer shows station 1 (its link exists, nothing sent on it here).
    RemStation& ShowStation1() {
        RemStation& link = a->links->Create(1);
        model->FormShow();
        model->Tick(ViewTimer::ReqTimer);
        model->RemBtnMouseDown(RemButton::Left);
        return link;
    }

    ArchAnswerRecord Answer(std::int16_t code, std::int64_t position, int camera = 2) {
        ArchAnswerRecord r;
        r.Code = code;
        r.Position = position;
        r.Percent = 50;
        r.Record.camera = camera;
        r.Record.manual = 1;
        r.Record.time = clock;
        return r;
    }

    tolm_test::ScopedManualClock clock_{100000};
    std::unique_ptr<Side> a;
    archive::Picture picture = archive::test::id_picture(9, 16, 8);
};

TEST_F(RemoteView, RequestsGoOnTheLinkOfTheStationShown) {
    RemStation& link = ShowStation1();
    EXPECT_EQ(link.ArchRequestPending, 1);
    EXPECT_EQ(link.ArchRequestMode, 0);
    EXPECT_EQ(link.ArchRequestPos, 0);
    EXPECT_EQ(model->ReloadRequest, 1);
    EXPECT_TRUE(model->TimerOn(ViewTimer::ReqTimer));
    EXPECT_EQ(model->Timer(ViewTimer::ReqTimer).Interval, 10000);
    EXPECT_TRUE(model->Controls.Playing);
    EXPECT_TRUE(model->Controls.SearchLabelVisible);
    // The filters this station's requests carry are the viewer's.
    RequestFiltr[4] = false;
    EXPECT_FALSE(model->Port().RequestFilters().request[4]);
    EXPECT_EQ(model->Port().ViewStation(), 1);

    // No answer within 10 s: everything stops, every link's request is withdrawn.
    model->CurPosition = 6;
    model->Tick(ViewTimer::ReqTimer);
    EXPECT_TRUE(idle());
    EXPECT_EQ(link.ArchRequestPending, 0);
    EXPECT_EQ(link.ArchRequestPos, 6);
    EXPECT_EQ(model->ReloadRequest, 0);

    model->PB1MouseDown(25, 100);
    EXPECT_EQ(link.ArchRequestMode, 3);
    EXPECT_EQ(link.ArchRequestPercent, 25);
    EXPECT_EQ(model->JumpRequest, 1);
    model->StopButClick();
    model->RRewButClick();
    EXPECT_EQ(link.ArchRequestMode, 2);
    EXPECT_EQ(model->EndRequest, 1);
    model->StopButClick();
    // Forward play asks for the next frame on a tick only while no answer is awaited.
    model->RRevButClick();
    link.ArchRequestPending = 0;
    model->Tick(ViewTimer::PlayTimer);
    EXPECT_EQ(link.ArchRequestMode, 1);
    EXPECT_EQ(link.ArchRequestPending, 1);
    link.ArchRequestPending = 0;
    model->Tick(ViewTimer::PlayTimer);
    EXPECT_EQ(link.ArchRequestPending, 0);
    model->StopButClick();
    model->L1ButClick();
    model->Tick(ViewTimer::PlayRew1Timer);
    EXPECT_EQ(link.ArchRequestMode, -1);
}

// How the viewer stands after an answer: which of the run's timers are on, and the play
// timer's interval.
struct After {
    bool idle;
    ViewTimer on;
    int interval;
};

struct ContinuationCase {
    const char* name;
    std::function<void(ViewModel&)> start;
    std::int16_t code;
    bool samePosition;
    After after;
};

TEST_F(RemoteView, EachAnswerContinuesTheRunByTheTable) {
    const auto tick = [](ViewTimer t, std::function<void(ViewModel&)> press) {
        return [t, press](ViewModel& m) {
            press(m);
            m.Tick(t);
        };
    };
    const auto end = [](ViewModel& m) { m.RRewButClick(); };
    const auto start = [](ViewModel& m) { m.LRewButClick(); };
    const auto step = tick(ViewTimer::Play1Timer, [](ViewModel& m) { m.R1ButClick(); });
    const auto back = tick(ViewTimer::PlayRew1Timer, [](ViewModel& m) { m.L1ButClick(); });
    const auto play = tick(ViewTimer::PlayTimer, [](ViewModel& m) { m.RRevButClick(); });
    const auto rew = tick(ViewTimer::PlayRewTimer, [](ViewModel& m) { m.LRevButClick(); });
    const auto jump = [](ViewModel& m) { m.PB1MouseDown(10, 100); };
    const auto reload = [](ViewModel& m) {
        m.FiltrBoxClickCheck(FilterList::Request, std::vector<bool>(16, true));
    };
    const int pi = PlayInterval;
    const After stop{true, ViewTimer::ReqTimer, 0};
    const ContinuationCase cases[] = {
        {"end found", end, 0, true, stop},
        {"end not found", end, -2, true, {false, ViewTimer::PlayRew1Timer, 0}},
        {"start found", start, 0, true, stop},
        {"start nothing", start, -1, false, {false, ViewTimer::Play1Timer, 0}},
        {"step found", step, 0, false, stop},
        {"step filtered, moved", step, -2, false, {false, ViewTimer::Play1Timer, 0}},
        {"step filtered at the end", step, -2, true, {false, ViewTimer::PlayRew1Timer, 0}},
        {"back found", back, 0, true, stop},
        {"back filtered, moved", back, -2, false, {false, ViewTimer::PlayRew1Timer, 0}},
        {"back filtered at the start", back, -2, true, {false, ViewTimer::Play1Timer, 0}},
        {"play found, moved", play, 0, false, {false, ViewTimer::PlayTimer, pi}},
        {"play found at the end", play, 0, true, {true, ViewTimer::PlayTimer, pi}},
        {"play filtered, moved", play, -2, false, {false, ViewTimer::PlayTimer, 1}},
        {"play filtered at the end", play, -2, true, {false, ViewTimer::PlayRew1Timer, 1}},
        {"rew found, moved", rew, 0, false, {false, ViewTimer::PlayRewTimer, pi}},
        {"rew found at the start", rew, 0, true, {true, ViewTimer::PlayRewTimer, pi}},
        {"rew filtered at the start", rew, -2, true, {false, ViewTimer::Play1Timer, 1}},
        {"jump found", jump, 0, true, stop},
        {"jump filtered", jump, -2, true, {false, ViewTimer::Play1Timer, 0}},
        {"reload found", reload, 0, true, stop},
        {"reload nothing", reload, -1, true, {false, ViewTimer::Play1Timer, 0}},
    };
    ShowStation1();
    model->StopButClick();
    for (const ContinuationCase& c : cases) {
        SCOPED_TRACE(c.name);
        model->StopButClick();
        model->CurPosition = 4;
        c.start(*model);
        ASSERT_TRUE(model->TimerOn(ViewTimer::ReqTimer));
        const std::int64_t at = c.samePosition ? model->ReqPosition : model->ReqPosition + 1;
        model->TakeArchiveAnswer(Answer(c.code, at), c.code == 0 ? &picture : nullptr, true);
        EXPECT_FALSE(model->TimerOn(ViewTimer::ReqTimer));
        if (c.code != -1) {
            EXPECT_EQ(model->CurPosition, at);
        }
        if (c.after.idle) {
            EXPECT_FALSE(model->Controls.Playing);
            for (ViewTimer t : {ViewTimer::Play1Timer, ViewTimer::PlayRew1Timer,
                                ViewTimer::PlayTimer, ViewTimer::PlayRewTimer}) {
                EXPECT_FALSE(model->TimerOn(t));
            }
        } else {
            EXPECT_TRUE(model->TimerOn(c.after.on));
            EXPECT_TRUE(model->Controls.Playing);
        }
        if (c.after.interval != 0) {
            EXPECT_EQ(model->Timer(c.after.on).Interval, c.after.interval);
        }
    }
}

TEST_F(RemoteView, AnswersShowTheFrameCheckedAndOnlyFromTheStationShown) {
    ShowStation1();
    ArchAnswerRecord r = Answer(0, 3, 7);
    r.Record.alarm = 1;
    r.Record.zone_x = 500;
    r.Record.zone_y = 500;
    r.Record.zone_size = 500;
    r.Percent = 37.5;
    model->TakeArchiveAnswer(r, &picture, true);
    EXPECT_TRUE(idle());
    EXPECT_EQ(model->CurPosition, 3);
    EXPECT_TRUE(model->Controls.Image1Visible);
    EXPECT_TRUE(model->Controls.Label1Red);
    // This station's record of another station reads "input" and the camera.
    EXPECT_EQ(model->Controls.Label1Text, DateTimeText(r.Record.time) + " L118 7");
    EXPECT_EQ(model->Controls.PB1Position, 375);
    EXPECT_EQ(model->CurTime, r.Record.time);
    EXPECT_EQ(model->Image.width, 16);
    EXPECT_NE(model->Image.bgr, picture.bgr); // the zone frame is drawn

    // Another station's answer: no control changes.
    model->LRewButClick();
    model->TakeArchiveAnswer(Answer(0, 6), &picture, false);
    EXPECT_EQ(model->CurPosition, 0);
    EXPECT_TRUE(idle());
    // ... but its -1 hides the picture.
    model->LRewButClick();
    model->TakeArchiveAnswer(Answer(-1, 6), nullptr, false);
    EXPECT_FALSE(model->Controls.Image1Visible);
    EXPECT_FALSE(model->Controls.PB1Visible);
    EXPECT_TRUE(model->Controls.SearchLabelVisible);

    // Values out of range: the percent held (NaN gives 0), a bad time leaves the time and the
    // pickers as they were.
    const double time = model->CurTime;
    const double date = model->Controls.DTP2Date;
    const struct {
        double percent;
        int bar;
        double time;
    } bad[] = {{std::nan(""), 0, std::nan("")},
               {-5, 0, std::numeric_limits<double>::infinity()},
               {1e300, 1000, -1e300},
               {250, 1000, 1e9}};
    for (const auto& b : bad) {
        model->LRewButClick();
        ArchAnswerRecord x = Answer(0, 2);
        x.Percent = b.percent;
        x.Record.time = b.time;
        model->TakeArchiveAnswer(x, &picture, true);
        EXPECT_EQ(model->Controls.PB1Position, b.bar);
        EXPECT_EQ(model->CurTime, time);
        EXPECT_EQ(model->Controls.DTP2Date, date);
        EXPECT_EQ(model->Controls.Label1Text.rfind(" L118 2"), 0u);
    }
}

// ---- Two stations: A's viewer browses B's archive over the links ----

class TwoStationView : public RemoteView {
protected:
    void SetUp() override {
        RemoteView::SetUp();
        b = std::make_unique<Side>(bViewer, ctx, 2002);
        Join(*a, *b, 40001);
        Join(*b, *a, 40002);
        clock_.advance(2001);
        Pump(1);
        ASSERT_NE(a->links->Get(1)->BoundPort, 0);
        ASSERT_NE(b->links->Get(1)->BoundPort, 0);
        model->FormShow();
        run();
        model->RemBtnMouseDown(RemButton::Left);
        Drive();
    }

    void Join(Side& from, Side& to, int localPort) {
        RemStation& r = from.links->Create(1);
        r.Address = "127.0.0.1";
        r.Port = to.settings.ServerPort;
        r.ReconnectTimerTimer();
        from.socket->Connected();
        FakeConnection& c = to.server.Accept(0x7F000001, localPort);
        from.socket->wire = [&to, &c](std::span<const std::uint8_t> bytes) {
            to.server.Receive(c, bytes);
        };
    }

    // Main-cycle passes of both stations.
    void Pump(int passes) {
        for (int i = 0; i < passes; ++i) {
            a->links->SendTick(1);
            b->links->SendTick(1);
            clock_.advance(5);
        }
    }

    // The viewer's 1 ms timers and both stations' passes until the viewer is idle; the
    // request time-out fires after 10 s without an answer.
    int Drive(int limit = 2000) {
        std::uint32_t waiting = 0;
        for (int n = 0; n < limit; ++n) {
            if (idle()) {
                return n;
            }
            for (ViewTimer t :
                 {ViewTimer::Play1Timer, ViewTimer::PlayRew1Timer, ViewTimer::PlayTimer,
                  ViewTimer::PlayRewTimer, ViewTimer::SearchTimer}) {
                if (model->TimerOn(t)) {
                    model->Tick(t);
                    break;
                }
            }
            waiting = model->TimerOn(ViewTimer::ReqTimer) ? waiting + 5 : 0;
            if (waiting > 10000) {
                model->Tick(ViewTimer::ReqTimer);
                waiting = 0;
            }
            Pump(1);
        }
        return limit;
    }

    network_test::FakeViewer bViewer;
    std::unique_ptr<Side> b;
};

TEST_F(TwoStationView, BrowsesTheOtherStationsArchive) {
    // The reload asked for frame 0.
    EXPECT_EQ(model->CurPosition, 0);
    EXPECT_TRUE(model->Controls.Image1Visible);
    EXPECT_EQ(shownId(), 0);
    model->RRewButClick();
    Drive();
    EXPECT_EQ(shownId(), 7);
    // Only alarm recordings: the end steps back to 6, a step back to 4, one forward to 6.
    RequestFiltr.fill(false);
    model->RRewButClick();
    Drive();
    EXPECT_EQ(model->CurPosition, 6);
    model->L1ButClick();
    Drive();
    EXPECT_EQ(model->CurPosition, 4);
    model->R1ButClick();
    Drive();
    EXPECT_EQ(model->CurPosition, 6);
    model->LRewButClick();
    Drive();
    EXPECT_EQ(model->CurPosition, 0);
    // Play to the end: every alarm frame shown, ending at the turn on 6.
    model->RRevButClick();
    Drive();
    EXPECT_EQ(model->CurPosition, 6);
    EXPECT_TRUE(idle());
}

TEST_F(TwoStationView, TheTimeSearchFindsTheFrame) {
    model->RRewButClick();
    Drive();
    // The record times of B's frames, as B's archive holds them.
    std::vector<double> times;
    for (int p = 0; p < 8; ++p) {
        archive::Picture pic;
        archive::FrameRecord rec;
        double percent = 0;
        archive::ArchFilters all;
        all.request.fill(true);
        all.alarm.fill(true);
        all.system.fill(true);
        archive::ArchReadCyclic(ctx, p, all, &pic, &rec, &percent);
        times.push_back(rec.time);
    }
    const auto searchFor = [this](double target) {
        model->SetDTP2Date(std::floor(target));
        model->SetDTP1Time(target - std::floor(target));
        tones.clear();
        model->SearchBtnClick();
        EXPECT_EQ(model->Search(), SearchStage::WaitFirst); // the first frame asked for
        Drive();
        EXPECT_TRUE(idle());
    };
    for (int p : {0, 2, 5}) {
        SCOPED_TRACE(p);
        searchFor(times[std::size_t(p)]);
        EXPECT_EQ(model->CurPosition, p);
        EXPECT_EQ(tones.size(), 8u);
        EXPECT_EQ(model->Search(), SearchStage::None);
    }
    // Between two records: one of the two, found.
    searchFor((times[3] + times[4]) / 2);
    EXPECT_TRUE(model->CurPosition == 3 || model->CurPosition == 4) << model->CurPosition;
    EXPECT_EQ(tones.size(), 8u);
    // Before and after the archive: the two low tones, on the first or last frame read.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> low = {{300, 200}, {250, 200}};
    searchFor(times[0] - 1.0 / 86400);
    EXPECT_EQ(tones, low);
    EXPECT_EQ(model->CurPosition, 0);
    searchFor(times[7] + 1.0 / 86400);
    EXPECT_EQ(tones, low);
    EXPECT_EQ(model->CurPosition, 7);
}

TEST_F(TwoStationView, StopInMidWaitEndsTheSearchAndALateAnswerDoesNotRestartIt) {
    model->SetDTP2Date(std::floor(model->CurTime));
    model->SearchBtnClick();
    // Run until a midpoint request is out.
    for (int n = 0; n < 200; ++n) {
        if (model->TimerOn(ViewTimer::SearchTimer)) {
            model->Tick(ViewTimer::SearchTimer);
        }
        if (model->Search() == SearchStage::WaitMid) {
            break;
        }
        Pump(1);
    }
    ASSERT_EQ(model->Search(), SearchStage::WaitMid);
    EXPECT_EQ(a->links->Get(1)->ArchRequestPending, 1);
    model->StopButClick();
    EXPECT_TRUE(idle());
    tones.clear();
    Pump(20); // the answer arrives now
    EXPECT_TRUE(idle());
    EXPECT_EQ(model->Search(), SearchStage::None);
    EXPECT_TRUE(tones.empty());
    // Hiding the viewer ends a search as well.
    model->SearchBtnClick();
    model->FormHide();
    Pump(20);
    EXPECT_TRUE(idle());
}

TEST_F(TwoStationView, AnUnansweredSearchStepTimesOutAndTheSearchGoesOnToItsEnd) {
    model->RRewButClick();
    Drive();
    const double last = model->CurTime;
    model->LRewButClick();
    Drive();
    model->SetDTP2Date(std::floor(last));
    model->SetDTP1Time(last - std::floor(last) - 0.5 / 86400);
    tones.clear();
    model->SearchBtnClick();
    // B falls silent once the bisection runs: every step waits 10 s, the search still ends.
    for (int n = 0; n < 200 && model->Search() != SearchStage::Bisect; ++n) {
        Pump(1);
    }
    ASSERT_EQ(model->Search(), SearchStage::Bisect);
    b->socket->wire = nullptr;
    EXPECT_TRUE(model->Controls.Playing);
    const std::uint32_t cut = clock_.now();
    Drive(30000);
    EXPECT_GT(clock_.now() - cut, 20000u); // at least two steps timed out
    EXPECT_TRUE(idle());
    EXPECT_EQ(model->Search(), SearchStage::None);
    EXPECT_EQ(tones.size(), 8u);
}

TEST_F(TwoStationView, ASilentStationLeavesTheControlsDisabledForTenSeconds) {
    b->socket->wire = nullptr;
    model->RRewButClick();
    const int ticks = Drive(5000);
    EXPECT_TRUE(idle());
    EXPECT_GE(ticks, 2000); // 5 ms a pass
}

} // namespace
} // namespace viewer_test
