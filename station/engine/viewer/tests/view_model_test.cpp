// The viewer on this station's archive: opening, buttons, play and step timers, the turn at
// either end, filters, the archive selector, the progress-bar jump, caption, zone frame, zoom,
// clearing, overwrites, and the time search.
#include "view_fixture.h"

#include "viewer/view_time.h"

#include <cmath>

namespace viewer_test {
namespace {

// Frames 0..7: cameras 1..8; even frames alarm recordings, odd ones manual.
class LocalView : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        for (int id = 0; id < 8; ++id) {
            put(id, 1 + id, id % 2 == 0, id % 2 == 1);
        }
    }
};

TEST_F(LocalView, OpensOnTheNewestFrameTheFiltersLetThrough) {
    // Frames 6 and 7 (cameras 7 and 8) are filtered out: the viewer steps back to 5 with its
    // controls disabled meanwhile.
    AlarmFiltr[6] = false;
    RequestFiltr[7] = false;
    model->FormShow();
    EXPECT_EQ(model->CurPosition, 7);
    EXPECT_TRUE(model->Controls.Playing);
    EXPECT_FALSE(model->Controls.CLRButEnabled);
    EXPECT_TRUE(model->TimerOn(ViewTimer::PlayRew1Timer));
    EXPECT_TRUE(model->Controls.SearchLabelVisible);
    EXPECT_EQ(run(), 2);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(model->Controls.CLRButEnabled);
    EXPECT_EQ(model->CurPosition, 5);
    EXPECT_EQ(shownId(), 5);
    EXPECT_TRUE(model->Controls.Image1Visible);
    EXPECT_FALSE(model->Controls.SearchLabelVisible);
    EXPECT_EQ(model->Image.bgr, archive::test::id_picture(5, width, height).bgr);
    // A manual recording: lime caption, the date, time and camera name.
    EXPECT_FALSE(model->Controls.Label1Red);
    EXPECT_EQ(model->Controls.Label1Text, DateTimeText(model->Record.time) + " Cam6");
    EXPECT_EQ(model->Controls.PB1Position, 5 * 1000 / 8);
    EXPECT_EQ(model->Controls.DTP2Date + model->Controls.DTP1Time, model->Record.time);
    EXPECT_EQ(model->CurTime, model->Record.time);
    EXPECT_TRUE(model->Positions.visible);
}

TEST_F(LocalView, AnEmptyArchiveShowsOnlyTheNotice) {
    ArchClear(ctx);
    model->FormShow();
    run();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(model->Controls.Image1Visible);
    EXPECT_FALSE(model->Controls.Label1Visible);
    EXPECT_FALSE(model->Controls.PB1Visible);
    EXPECT_FALSE(model->Controls.SearchBoxVisible);
    EXPECT_TRUE(model->Controls.SearchLabelVisible);
}

TEST_F(LocalView, ButtonsStepToTheNextShownFrameAndTheEnds) {
    RequestFiltr.fill(false); // only the alarm recordings 0, 2, 4, 6
    model->FormShow();
    run();
    EXPECT_EQ(shownId(), 6);
    model->L1ButClick();
    EXPECT_TRUE(model->Controls.Playing);
    run();
    EXPECT_EQ(model->CurPosition, 4);
    model->L1ButClick();
    run();
    EXPECT_EQ(model->CurPosition, 2);
    model->R1ButClick();
    run();
    EXPECT_EQ(model->CurPosition, 4);
    model->LRewButClick();
    EXPECT_TRUE(idle());
    EXPECT_EQ(model->CurPosition, 0);
    model->RRewButClick(); // the last record (7) is filtered out: steps back to 6
    EXPECT_TRUE(model->TimerOn(ViewTimer::PlayRew1Timer));
    run();
    EXPECT_EQ(model->CurPosition, 6);
    EXPECT_TRUE(idle());
    // One step forward from 6: 7 is filtered out and the end: the step turns round to 6.
    model->R1ButClick();
    run();
    EXPECT_EQ(model->CurPosition, 6);
    EXPECT_TRUE(idle());
}

TEST_F(LocalView, PlayShowsEachShownFrameForPlayIntervalAndRunsOverTheRestAtOneMs) {
    RequestFiltr.fill(false);
    model->FormShow();
    run();
    model->LRewButClick();
    model->RRevButClick();
    EXPECT_EQ(model->Timer(ViewTimer::PlayTimer).Interval, PlayInterval);
    std::vector<std::pair<std::int64_t, int>> ticks; // position, next interval
    while (model->TimerOn(ViewTimer::PlayTimer)) {
        model->Tick(ViewTimer::PlayTimer);
        ticks.emplace_back(model->CurPosition, model->Timer(ViewTimer::PlayTimer).Interval);
    }
    const std::vector<std::pair<std::int64_t, int>> want = {{1, 1}, {2, 40}, {3, 1}, {4, 40},
                                                            {5, 1}, {6, 40}, {7, 1}, {7, 1}};
    EXPECT_EQ(ticks, want);
    // Play ended on a filtered-out record at the end: it turns into a backward step.
    EXPECT_TRUE(model->TimerOn(ViewTimer::PlayRew1Timer));
    run();
    EXPECT_EQ(model->CurPosition, 6);
    EXPECT_TRUE(idle());

    // Backward play stops on the first frame, which is shown.
    model->LRevButClick();
    EXPECT_EQ(run(200), 7);
    EXPECT_EQ(model->CurPosition, 0);
    EXPECT_TRUE(idle());
    // The playback settings change a running play timer at once.
    model->RRevButClick();
    model->SetPlayTimersInterval(250);
    EXPECT_EQ(model->Timer(ViewTimer::PlayTimer).Interval, 250);
    model->StopButClick();
    EXPECT_TRUE(idle());
}

TEST_F(LocalView, WithEveryFilterOffTheStepRunsToOneEndTurnsAndRunsBackUntilStop) {
    model->FormShow();
    run();
    model->LRewButClick();
    RequestFiltr.fill(false);
    AlarmFiltr.fill(false);
    model->R1ButClick();
    std::vector<std::int64_t> turns;
    std::int64_t last = model->CurPosition;
    ViewTimer dir = ViewTimer::Play1Timer;
    for (int n = 0; n < 40; ++n) {
        ASSERT_FALSE(idle());
        const ViewTimer now = model->TimerOn(ViewTimer::Play1Timer) ? ViewTimer::Play1Timer
                                                                    : ViewTimer::PlayRew1Timer;
        if (now != dir) {
            turns.push_back(last);
            dir = now;
        }
        model->Tick(now);
        last = model->CurPosition;
    }
    ASSERT_GE(turns.size(), 3u);
    EXPECT_EQ(turns[0], 7);
    EXPECT_EQ(turns[1], 0);
    EXPECT_EQ(turns[2], 7);
    EXPECT_TRUE(model->Controls.Playing);
    model->StopButClick();
    EXPECT_TRUE(idle());
}

TEST_F(LocalView, AFilterClickRereadsAndStepsForwardWhenTheFrameIsFilteredOut) {
    model->FormShow();
    model->LRewButClick();
    EXPECT_EQ(shownId(), 0);
    std::vector<bool> alarms(16, true);
    alarms[0] = false; // camera 1: frame 0
    model->FiltrBoxClickCheck(FilterList::Alarm, alarms);
    EXPECT_FALSE(AlarmFiltr[0]);
    EXPECT_TRUE(model->TimerOn(ViewTimer::Play1Timer));
    // Filtered out: the caption keeps its text and turns red for an alarm record.
    EXPECT_TRUE(model->Controls.Label1Red);
    run();
    EXPECT_EQ(model->CurPosition, 1);
    std::vector<bool> systems(21, true);
    systems[0] = false; // this station's records
    model->FiltrBoxClickCheck(FilterList::System, systems);
    // Nothing passes: the step runs between the ends until Stop.
    EXPECT_EQ(run(50), 50);
    model->StopButClick();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(model->Controls.SearchLabelVisible);
    EXPECT_FALSE(model->Controls.Image1Visible);
}

TEST_F(LocalView, TheArchiveSelectorWrapsBothWays) {
    model->FormShow();
    run();
    model->RemBtnMouseDown(RemButton::Right);
    EXPECT_EQ(model->ViewStation, 20);
    EXPECT_EQ(model->Label5Text(), "20");
    EXPECT_TRUE(model->TimerOn(ViewTimer::ReqTimer)); // no link: waits for the time-out
    EXPECT_EQ(model->ReloadRequest, 1);
    model->Tick(ViewTimer::ReqTimer);
    EXPECT_TRUE(idle());
    model->RemBtnMouseDown(RemButton::Left);
    EXPECT_EQ(model->ViewStation, 0);
    EXPECT_EQ(model->Label5Text(), "L171");
    EXPECT_EQ(model->CurPosition, 0);
    EXPECT_EQ(shownId(), 0);
    EXPECT_TRUE(idle());
    model->RemBtnMouseDown(RemButton::Other);
    EXPECT_EQ(model->ViewStation, 0);
    model->RemBtnMouseDown(RemButton::Left);
    EXPECT_EQ(model->ViewStation, 1);
    EXPECT_EQ(model->Controls.Label1Text, "");
    EXPECT_FALSE(model->Controls.Image1Visible);
}

TEST_F(LocalView, TheProgressBarJumpsToItsPercent) {
    model->FormShow();
    run();
    model->PB1MouseDown(50, 100); // 50 % of positions 0..7
    EXPECT_EQ(model->JumpPercent, 50);
    EXPECT_EQ(model->CurPosition, 3);
    EXPECT_TRUE(idle());
    RequestFiltr.fill(false);
    model->PB1MouseDown(70, 200); // 35 %: frame 2 (alarm) shown
    EXPECT_EQ(model->CurPosition, 2);
    model->PB1MouseDown(150, 200); // 75 %: frame 5 (manual) filtered out, steps to 6
    run();
    EXPECT_EQ(model->CurPosition, 6);
}

TEST_F(LocalView, AnAlarmFrameHasARedCaptionAndItsZoneFramed) {
    width = 100;
    height = 50;
    put(8, 3, true);
    model->FormShow();
    EXPECT_EQ(shownId(), 8);
    EXPECT_TRUE(model->Controls.Label1Red);
    EXPECT_EQ(model->Controls.Label1Text, DateTimeText(model->Record.time) + " Cam3");
    // Zone: x 8 per mille, y 500, size 200: x -92..108 per mille, so columns 0..10, rows 20..30.
    const auto red = [this](int x, int y) {
        const std::size_t at = (std::size_t(y) * 100 + std::size_t(x)) * 3;
        return model->Image.bgr[at + 2] == 255 && model->Image.bgr[at] == 0;
    };
    EXPECT_TRUE(red(0, 20));
    EXPECT_TRUE(red(9, 29));
    EXPECT_TRUE(red(1, 25));
    EXPECT_FALSE(red(2, 25));
    EXPECT_FALSE(red(11, 25));
    // A new picture size scales the pan centre by the size ratio.
    model->PanX = 8;
    model->PanY = 4;
    model->LastPicWidth = 16;
    model->LastPicHeight = 8;
    model->ZoomFactor = 4.0;
    model->GetCurrentImage();
    EXPECT_EQ(model->LastPicWidth, 100);
    EXPECT_EQ(model->PanX, 50);
    EXPECT_EQ(model->PanY, 25);
}

TEST_F(LocalView, TheCaptionNamesTheCameraOrTheStationAndCamera) {
    const struct {
        int camera, station;
        const char* caption;
    } cases[] = {
        {16, 0, " Cam16"},
        {1, 0, " Cam1"},
        {12, 3, " 3 : L118 12"},
        {16, 20, " 20 : L118 16"},
    };
    int id = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        put(id++, c.camera, true, false, c.station);
        model->FormShow();
        EXPECT_EQ(model->Controls.Label1Text, DateTimeText(model->Record.time) + c.caption);
    }
    // A camera without a name (outside 1..16) is passed over like a filtered-out record.
    const std::string shown = model->Controls.Label1Text;
    for (int camera : {0, 17, -3}) {
        SCOPED_TRACE(camera);
        put(id++, camera, true);
        model->FormShow();
        EXPECT_EQ(model->Record.camera, camera);
        EXPECT_TRUE(model->Controls.SearchLabelVisible);
        run();
        EXPECT_EQ(model->Controls.Label1Text, shown);
    }
}

TEST_F(LocalView, ZoomIsHeldInOneToFour) {
    model->FormShow();
    run();
    model->ZoomInBtnDown();
    EXPECT_NEAR(model->ZoomFactor, 1.1, 1e-9);
    EXPECT_TRUE(model->TimerOn(ViewTimer::ZoomPlus));
    int ticks = 0;
    while (model->TimerOn(ViewTimer::ZoomPlus) && ticks < 100) {
        model->Tick(ViewTimer::ZoomPlus);
        ++ticks;
    }
    EXPECT_EQ(model->ZoomFactor, 4.0);
    EXPECT_EQ(model->Controls.Image1.Width, 1600);
    model->ZoomInBtnDown();
    EXPECT_EQ(model->ZoomFactor, 4.0);
    model->ZoomInBtnUp();
    EXPECT_FALSE(model->TimerOn(ViewTimer::ZoomPlus));
    model->ZoomOutBtnDown();
    model->Tick(ViewTimer::ZoomMinus);
    model->ZoomOutBtnUp();
    EXPECT_NEAR(model->ZoomFactor, 3.8, 1e-9);
    model->ZoomOutBtnDown();
    while (model->TimerOn(ViewTimer::ZoomMinus)) {
        model->Tick(ViewTimer::ZoomMinus);
    }
    EXPECT_EQ(model->ZoomFactor, 1.0);
    EXPECT_EQ(model->Controls.Image1, (ImageRect{0, 0, 400, 300}));
}

TEST_F(LocalView, ClearingTheLocalArchiveEndsTheKeepingOfTheCrashMarker) {
    model->FormShow();
    run();
    EXPECT_FALSE(model->CLRButClick()); // local: the form asks
    EXPECT_EQ(model->ClearQuestion(), "L182");
    EXPECT_EQ(model->ClearCaption(), "L156");
    model->ClearArchive();
    // The notice first, every control off; the clear once it is on the screen.
    EXPECT_EQ(notices, (std::vector<std::string>{"L165/L166"}));
    EXPECT_EQ(afterClear, 0);
    EXPECT_TRUE(model->Controls.Playing);
    EXPECT_FALSE(model->Controls.CLRButEnabled);
    EXPECT_TRUE(model->CLRButClick()); // a second click meanwhile does nothing
    model->ClearArchive();
    painted();
    EXPECT_EQ(afterClear, 1);
    EXPECT_EQ(notices, (std::vector<std::string>{"L165/L166", "freed"}));
    EXPECT_FALSE(model->Controls.Playing);
    EXPECT_TRUE(model->Controls.CLRButEnabled);
    EXPECT_EQ(model->CurPosition, 0);
    EXPECT_TRUE(model->Controls.SearchLabelVisible);
    EXPECT_FALSE(model->Controls.Image1Visible);
    // A remote archive is never cleared from here: the notice only.
    notices.clear();
    model->RemBtnMouseDown(RemButton::Left);
    EXPECT_TRUE(model->CLRButClick());
    EXPECT_EQ(notices, (std::vector<std::string>{"L180/L181"}));
    EXPECT_EQ(afterClear, 1);
}

TEST_F(LocalView, StopEnablesClearOnlyWithRightThree) {
    model->FormShow();
    run();
    right3 = false;
    model->StopButClick();
    EXPECT_FALSE(model->Controls.CLRButEnabled);
    right3 = true;
    model->StopButClick();
    EXPECT_TRUE(model->Controls.CLRButEnabled);
    // The access refresh's value goes through the model: a play keeps the button off.
    model->R1ButClick();
    model->SetClearAllowed(true);
    EXPECT_FALSE(model->Controls.CLRButEnabled);
    model->StopButClick();
    model->SetClearAllowed(false);
    EXPECT_FALSE(model->Controls.CLRButEnabled);
    model->FormHide();
    EXPECT_EQ(adjPlayFreed, 1);
    EXPECT_FALSE(model->Positions.visible);
}

TEST_F(LocalView, OverwritesMoveThePositionOnlyForTheLocalArchive) {
    ArchClear(ctx);
    ctx.settings.cyclic = true;
    ctx.group_limit = 3 * 1206;
    use_filling_disk(6 * 1206);
    for (int id = 0; id < 6; ++id) {
        put(id, 1, true);
    }
    model->FormShow();
    run();
    const std::int64_t before = model->CurPosition;
    ASSERT_GT(before, 2);
    for (int id = 6; id < 12; ++id) {
        put(id, 1, true);
    }
    EXPECT_LT(model->CurPosition, before);
    // Showing a remote station's archive: the position is the other archive's and stays.
    model->RemBtnMouseDown(RemButton::Left);
    model->Tick(ViewTimer::ReqTimer);
    model->CurPosition = 5;
    for (int id = 12; id < 18; ++id) {
        put(id, 1, true);
    }
    EXPECT_EQ(model->CurPosition, 5);
    // Hidden: stays as well.
    model->RemBtnMouseDown(RemButton::Right);
    model->FormHide();
    model->CurPosition = 5;
    put(18, 1, true);
    EXPECT_EQ(model->CurPosition, 5);
}

// ---- Time search on the local archive ----

class LocalSearch : public LocalView {
protected:
    double timeOf(std::int64_t position) {
        model->CurPosition = position;
        model->GetCurrentImage();
        return model->Record.time;
    }
    void searchFor(double target) {
        model->SetDTP2Date(std::floor(target));
        model->SetDTP1Time(target - std::floor(target));
        tones.clear();
        model->SearchBtnClick();
        run();
    }
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> found = {
        {2000, 50}, {2500, 50}, {2000, 50}, {2500, 50},
        {2000, 50}, {2500, 50}, {2000, 50}, {2500, 50}};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> notFound = {{300, 200}, {250, 200}};
};

TEST_F(LocalSearch, ATargetEqualToARecordEndsOnIt) {
    model->FormShow();
    run();
    for (std::int64_t p : {0, 3, 5}) {
        SCOPED_TRACE(p);
        searchFor(timeOf(p));
        EXPECT_EQ(model->CurPosition, p);
        EXPECT_EQ(tones, found);
        EXPECT_TRUE(idle());
    }
}

TEST_F(LocalSearch, ATargetBetweenTwoRecordsEndsOnOneOfThem) {
    model->FormShow();
    run();
    const double t3 = timeOf(3);
    const double t4 = timeOf(4);
    searchFor((t3 + t4) / 2);
    EXPECT_TRUE(model->CurPosition == 3 || model->CurPosition == 4) << model->CurPosition;
    EXPECT_EQ(tones, found);
}

TEST_F(LocalSearch, BeforeOrAfterTheArchiveEndsAtOnceWithTwoLowTones) {
    model->FormShow();
    run();
    searchFor(timeOf(0) - 1.0 / 86400);
    EXPECT_EQ(tones, notFound);
    EXPECT_EQ(model->CurPosition, 0);
    EXPECT_TRUE(idle());
    searchFor(timeOf(7) + 1.0 / 86400);
    EXPECT_EQ(tones, notFound);
    EXPECT_EQ(model->CurPosition, 7);
    EXPECT_TRUE(idle());
}

TEST_F(LocalSearch, EndingOnAFilteredOutRecordStepsForwardToTheNextShown) {
    model->FormShow();
    run();
    const double t3 = timeOf(3);
    RequestFiltr.fill(false); // 3 is a manual recording
    model->SetDTP2Date(std::floor(t3));
    model->SetDTP1Time(t3 - std::floor(t3));
    tones.clear();
    model->SearchBtnClick();
    while (model->TimerOn(ViewTimer::SearchTimer)) {
        model->Tick(ViewTimer::SearchTimer);
    }
    EXPECT_EQ(model->CurPosition, 3);
    EXPECT_EQ(tones, found);
    EXPECT_TRUE(model->TimerOn(ViewTimer::Play1Timer));
    run();
    EXPECT_EQ(model->CurPosition, 4);
    EXPECT_TRUE(idle());
}

TEST_F(LocalSearch, StopEndsTheSearch) {
    model->FormShow();
    run();
    // The pickers refuse what they cannot show.
    const double date = model->Controls.DTP2Date;
    const double time = model->Controls.DTP1Time;
    model->SetDTP2Date(std::nan(""));
    model->SetDTP2Date(1e9);
    model->SetDTP1Time(1.5);
    model->SetDTP1Time(-0.1);
    EXPECT_EQ(model->Controls.DTP2Date, date);
    EXPECT_EQ(model->Controls.DTP1Time, time);
    timeOf(2);
    model->SearchBtnClick();
    ASSERT_TRUE(model->TimerOn(ViewTimer::SearchTimer));
    EXPECT_TRUE(model->Controls.Playing);
    model->StopButClick();
    EXPECT_TRUE(idle());
    EXPECT_EQ(model->Search(), SearchStage::None);
}

} // namespace
} // namespace viewer_test
