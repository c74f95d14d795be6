// The work-log settings dialog's model: the lines of the opening, the off-line before and the
// on-line after a click, the changes line only after a category click, Cancel restoring, and
// the days edit's rules however the text arrives.
#include "base/rep_model.h"

#include "work_log_dialog_fixture.h"

#include <platform/ui_recorder.h>

namespace station::test {
namespace {

using Lines = std::vector<std::string>;

class Rep : public WorkLogDialogTest {
protected:
    std::size_t beeps() const {
        std::size_t n = 0;
        for (const auto& c : recorder_->calls()) {
            n += c.kind == platform::UiRecorder::Kind::MessageBeep;
        }
        return n;
    }
    std::shared_ptr<platform::UiRecorder> recorder_ = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink_{recorder_};
};

TEST_F(Rep, OpeningRunsTheClicksOfTheBoxesThatDifferFromTheForm) {
    base_.ReportFlags = {true, true, false, true, false, true};
    RepModel m(base_);
    m.FormShow();
    // C4 and C6 are on: their on-lines; C3 and C5 as in the form: nothing.
    EXPECT_EQ(LogLines(), (Lines{"L236", "L240", "L232"}));
    EXPECT_FALSE(m.Changed());
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(m.Box(n), base_.ReportFlags[static_cast<std::size_t>(n - 1)]) << n;
    }
    EXPECT_EQ(m.DaysText(), "7");
}

TEST_F(Rep, OffLineBeforeOnLineAfterAndTheChangesLineOnlyAfterACategoryClick) {
    RepModel m(base_);
    m.FormShow();
    const std::size_t opened = LogLines().size();
    m.BoxClick(1, false); // written while the log is still on
    m.BoxClick(1, true);  // written once the log is on again
    EXPECT_FALSE(m.Changed());
    m.DaysChange("30");
    m.OKBtnClick(); // only C1 and the days: no changes line
    m.FormDestroy();
    Lines lines = LogLines();
    EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(opened), lines.end()),
              (Lines{"L228", "L229", "L225"}));
    EXPECT_EQ(base_.ReportDays, 30);

    RepModel c(base_);
    c.FormShow();
    c.BoxClick(2, false); // written under category 2 still on, then nothing of category 2
    c.BoxClick(3, false);
    EXPECT_TRUE(c.Changed());
    c.OKBtnClick();
    c.FormDestroy();
    lines = LogLines();
    EXPECT_EQ(lines.back(), "L230");
    EXPECT_FALSE(base_.ReportFlags[1]);
    EXPECT_FALSE(base_.ReportFlags[2]);
}

TEST_F(Rep, CancelRestoresTheOpeningAndWritesTheCancelLineOnlyAfterACategoryClick) {
    struct Case {
        const char* name;
        int box;
        bool cancelLine;
    };
    for (const Case& k : {Case{"log switch", 1, false}, Case{"category", 4, true}}) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove(path("20261210.rpt"));
        base_.ReportFlags.fill(true);
        base_.ReportDays = 7;
        RepModel m(base_);
        m.FormShow();
        m.BoxClick(k.box, false);
        m.BoxClick(k.box, true);
        m.BoxClick(k.box, false);
        m.DaysChange("12");
        m.CancelBtnClick();
        m.FormDestroy();
        EXPECT_EQ(base_.ReportFlags, (std::array<bool, 6>{true, true, true, true, true, true}));
        EXPECT_EQ(base_.ReportDays, 7);
        const Lines lines = LogLines();
        const bool has = std::find(lines.begin(), lines.end(), "L241") != lines.end();
        EXPECT_EQ(has, k.cancelLine);
        EXPECT_EQ(lines.back(), "L225");
    }
}

TEST_F(Rep, DaysAreDigitsOnlyHoweverTheTextArrives) {
    RepModel m(base_);
    m.FormShow();
    struct Case {
        const char* text;
        const char* shown;
        std::int32_t days;
        bool beep;
    };
    for (const Case& k :
         {Case{"0", "0", 0, false}, Case{"365", "365", 365, false},
          Case{"9999", "9999", 9999, false}, Case{"99999", "9999", 9999, true},
          Case{"", "1", 1, true}, Case{"1a2", "12", 12, true}, Case{"-5", "5", 5, true},
          Case{"abc", "1", 1, true}, Case{" 42 ", "42", 42, true}}) {
        SCOPED_TRACE(k.text);
        const std::size_t before = beeps();
        EXPECT_EQ(m.DaysChange(k.text), k.shown);
        EXPECT_EQ(base_.ReportDays, k.days);
        EXPECT_EQ(beeps() > before, k.beep);
    }
    EXPECT_TRUE(RepModel::DaysKeyPasses('7'));
    EXPECT_TRUE(RepModel::DaysKeyPasses('\b'));
    const std::size_t before = beeps();
    EXPECT_FALSE(RepModel::DaysKeyPasses('x'));
    EXPECT_EQ(beeps(), before + 1);
    EXPECT_FALSE(m.Changed());
}

} // namespace
} // namespace station::test
