// The work-log viewer (TViewRepForm) without widgets: the days that have a log file in the
// program folder, sorted, and the lines of the chosen day whose category box is ticked, each
// shown from its time on. All boxes start unticked, so a day shows nothing until one is ticked.
#pragma once

#include "base_state.h"

#include <array>
#include <string>
#include <vector>

namespace station {

class ViewRepModel {
public:
    static constexpr int kFirstCategory = 2;
    static constexpr int kLastCategory = 6;

    explicit ViewRepModel(const BaseState& base);

    const LanguageList& Lang() const { return base_.LangList; }
    std::string Caption() const;

    // FormShow: the opening line; the days listed; the newest one shown.
    void FormShow();
    // FormClose: the closing line.
    void FormClose();

    // LB1: "YYYY.MM.DD" of every "*.rpt" file of the program folder, sorted.
    const std::vector<std::string>& Days() const { return days_; }
    // Label1: the day shown, empty when there is none.
    const std::string& Day() const { return day_; }
    // LB1 click on item `index` (ignored outside the list).
    void ChooseDay(int index);

    // C2 .. C6.
    bool Category(int category) const;
    void CategoryClick(int category, bool on);

    // RE1: the lines shown (CP1251), without category and blank.
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    void read_report();

    const BaseState& base_;
    std::vector<std::string> days_;
    std::string day_;
    std::array<bool, kLastCategory - kFirstCategory + 1> categories_{};
    std::vector<std::string> lines_;
};

} // namespace station
