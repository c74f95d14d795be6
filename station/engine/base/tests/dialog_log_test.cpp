/*
 * Checks that the dialog-log helpers write one work-log line each, in call order. Each line has
 * the fixed time prefix, language-line numbers and quoted texts.
 */
#include "base/dialog_log.h"

#include "base/language.h"
#include "base/work_log.h"
#include "work_log_dialog_fixture.h"

namespace station {
namespace {

class DialogLog : public test::WorkLogDialogTest {
protected:
    // Today's work log.
    std::string log() const { return text("20261210.rpt"); }
};

// The window text's bytes, including a non-ASCII one, are copied into the log unchanged.
TEST_F(DialogLog, JoinsLinesAndQuotedTexts) {
    LogDialogOpened(base_, "Net \xC0");
    LogDialogButton(base_, "Connect");
    LogDialogChanged(base_, "Net \xC0");
    LogDialogCancelled(base_);
    LogDialogClosed(base_, "Net \xC0");
    EXPECT_EQ(log(), "02 18:05:09 L245 \"Net \xC0\" L246\r\n"
                     "02 18:05:09 L244 \"Connect\"\r\n"
                     "02 18:05:09 L248 \"Net \xC0\" L249\r\n"
                     "02 18:05:09 L241\r\n"
                     "02 18:05:09 L245 \"Net \xC0\" L247\r\n");
}

// With category 2 off, neither call writes, so the day's log file is never created.
TEST_F(DialogLog, FollowsTheOperatorCategory) {
    base_.ReportFlags[1] = false;
    LogDialogOpened(base_, "x");
    LogDialogCancelled(base_);
    EXPECT_FALSE(std::filesystem::exists(path("20261210.rpt")));
}

} // namespace
} // namespace station
