// The playback settings model: the scroll bars write the shared values at once, a new interval
// reaches a running play timer at once, and the dialog's work-log lines.
#include "archive/adj_play_model.h"

#include "work_log_dialog_fixture.h"

#include <vector>

namespace station::test {
namespace {

using Lines = std::vector<std::string>;

// The viewer's play timers as the model sees them: running with an interval.
struct PlayTimer {
    bool running = false;
    std::int32_t interval = 0;
};

class AdjPlay : public WorkLogDialogTest {
protected:
    std::int32_t interval_ = 40;
    std::int32_t quality_ = 75;
    PlayTimer play_{true, 40};
    PlayTimer rew_{false, 40};
    AdjPlayModel model_{base_, interval_, quality_, [this](std::int32_t ms) {
                            play_.interval = ms;
                            rew_.interval = ms;
                        }};
};

TEST_F(AdjPlay, MovingTheIntervalChangesARunningPlayTimerAtOnce) {
    model_.FormShow();
    EXPECT_EQ(model_.Interval(), 40);
    EXPECT_EQ(model_.Quality(), 75);
    model_.IntervalChange(250);
    EXPECT_EQ(interval_, 250);
    EXPECT_TRUE(play_.running);
    EXPECT_EQ(play_.interval, 250);
    EXPECT_EQ(rew_.interval, 250);
    // Held in the scroll bar's range.
    model_.IntervalChange(0);
    EXPECT_EQ(play_.interval, 1);
    model_.IntervalChange(5000);
    EXPECT_EQ(interval_, 1000);
    // The quality is only stored.
    model_.QualityChange(90);
    EXPECT_EQ(quality_, 90);
    EXPECT_EQ(play_.interval, 1000);
    model_.QualityChange(-3);
    EXPECT_EQ(quality_, 1);
    // Values from a settings file outside the ranges show held in them.
    interval_ = 7000;
    quality_ = 0;
    EXPECT_EQ(model_.Interval(), 1000);
    EXPECT_EQ(model_.Quality(), 1);
}

TEST_F(AdjPlay, WorkLogLinesOfOpeningChangingAndClosing) {
    // Opened and closed without a change: the opening and closing lines only.
    model_.FormShow();
    model_.FormClose();
    model_.FormDestroy();
    EXPECT_EQ(LogLines(), (Lines{"L245 \"L100\" L246", "L245 \"L100\" L247"}));

    // A value moved and moved back is no change.
    AdjPlayModel back(base_, interval_, quality_, {});
    back.FormShow();
    back.QualityChange(10);
    back.QualityChange(75);
    back.FormClose();
    back.FormDestroy();
    EXPECT_EQ(LogLines().size(), 4u);

    AdjPlayModel changed(base_, interval_, quality_, {});
    changed.FormShow();
    changed.IntervalChange(100);
    changed.FormClose();
    changed.FormDestroy();
    // Freed with the viewer hidden: no close step, so no changes line.
    AdjPlayModel freed(base_, interval_, quality_, {});
    freed.FormShow();
    freed.QualityChange(20);
    freed.FormDestroy();
    EXPECT_EQ(LogLines(),
              (Lines{"L245 \"L100\" L246", "L245 \"L100\" L247", "L245 \"L100\" L246",
                     "L245 \"L100\" L247", "L245 \"L100\" L246", "L248 \"L100\" L249",
                     "L245 \"L100\" L247", "L245 \"L100\" L246", "L245 \"L100\" L247"}));
}

} // namespace
} // namespace station::test
