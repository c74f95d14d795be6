// The work-log viewer's model: days listed and sorted, the newest shown, the category filter,
// lines shown from their time on, files that are not dates, empty files and short lines.
#include "base/view_rep_model.h"

#include "work_log_dialog_fixture.h"

namespace station::test {
namespace {

using Lines = std::vector<std::string>;

class ViewRep : public WorkLogDialogTest {
protected:
    void SetUp() override {
        WorkLogDialogTest::SetUp();
        // CP1251 text, CR LF, an empty line, a short line, a line of no category.
        write_text("20261209.rpt", "02 10:00:00 \xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0\r\n"
                                   "\r\n"
                                   "05 10:00:01 board\r\n"
                                   "02\r\n"
                                   "6 10:00:02 no category\r\n"
                                   "07 10:00:03 seven\r\n"
                                   "06 10:00:04 other\r\n");
        write_text("20261109.rpt", "02 09:00:00 november\r\n");
        write_text("1notadate.rpt", "02 09:00:00 hidden\r\n");
        write_text("20261208.rpt", "");
        write_text("20261207.txt", "02 09:00:00 not a log\r\n");
    }
    void write_text(std::string_view name, std::string_view s) const {
        write(name, std::vector<std::uint8_t>(s.begin(), s.end()));
    }
};

TEST_F(ViewRep, ListsTheDaysSortedAndShowsTheNewestEmptyUntilABoxIsTicked) {
    base_.ReportFlags[0] = false; // no line of today's
    ViewRepModel m(base_);
    m.FormShow();
    EXPECT_EQ(m.Days(), (Lines{"1not.ad.at", "2026.11.09", "2026.12.08", "2026.12.09"}));
    EXPECT_EQ(m.Day(), "2026.12.09");
    EXPECT_TRUE(m.Lines().empty());
    m.CategoryClick(2, true);
    EXPECT_EQ(m.Lines(), (Lines{"10:00:00 \xCE\xEF\xE5\xF0\xE0\xF2\xEE\xF0", ""}));
    m.CategoryClick(2, false);
    EXPECT_TRUE(m.Lines().empty());
    m.CategoryClick(5, true);
    m.CategoryClick(6, true);
    EXPECT_EQ(m.Lines(), (Lines{"10:00:01 board", "10:00:04 other"}));

    m.CategoryClick(2, true);
    m.ChooseDay(2); // the empty file
    EXPECT_EQ(m.Day(), "2026.12.08");
    EXPECT_TRUE(m.Lines().empty());
    m.ChooseDay(0); // a name that is not a date
    EXPECT_TRUE(m.Lines().empty());
    m.ChooseDay(1);
    EXPECT_EQ(m.Lines(), Lines{"09:00:00 november"});
    m.ChooseDay(99); // outside the list: nothing changes
    EXPECT_EQ(m.Day(), "2026.11.09");
}

TEST_F(ViewRep, OpeningAndClosingLinesAndNoFiles) {
    {
        ViewRepModel m(base_);
        m.FormShow();
        m.FormClose();
    }
    EXPECT_EQ(LogLines(), (Lines{"L242", "L243"}));

    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
        std::filesystem::remove(e.path());
    }
    base_.ReportFlags[0] = false;
    ViewRepModel m(base_);
    m.FormShow();
    EXPECT_TRUE(m.Days().empty());
    EXPECT_EQ(m.Day(), "");
    m.CategoryClick(2, true);
    EXPECT_TRUE(m.Lines().empty());
}

} // namespace
} // namespace station::test
