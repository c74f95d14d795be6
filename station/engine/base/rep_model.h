// The work-log settings dialog (TRepForm) without widgets: the log switch C1, the category boxes
// C2..C6 and the days edit write straight into the shared `ReportFlags` and `ReportDays`, so the
// work log follows every click at once; Cancel and the close box put back the values of the
// opening. Every step writes its own line of category 2 (so a line is written only while the
// log and category 2 are on at that moment).
#pragma once

#include "base_state.h"

#include <array>
#include <string>

namespace station {

class RepModel {
public:
    static constexpr int kBoxes = 6;
    static constexpr int kDaysLength = 4;

    explicit RepModel(BaseState& base);

    const LanguageList& Lang() const { return base_.LangList; }
    std::string Caption() const;

    // FormShow: the boxes and the days from the shared values and the undo copy; a box that
    // differs from its state in the form (C1, C2 ticked, the rest not) runs its click, so a
    // category that is on writes its on-line; then the opening line.
    void FormShow();

    // Box Cn (n = 1..6) as shown.
    bool Box(int n) const { return boxes_[static_cast<std::size_t>(n - 1)]; }
    // A click on Cn: its off-line before, its on-line after the change; C2..C6 mark a change.
    void BoxClick(int n, bool on);
    bool Changed() const { return changed_; }

    // Edit1: the days as shown.
    std::string DaysText() const;
    // A typed key: digits and Backspace pass, anything else beeps.
    static bool DaysKeyPasses(char key);
    // The edit's new text, typed or pasted: only digits stay (at most 4), an empty text becomes
    // "1"; anything dropped beeps. Sets `ReportDays` and answers the text the edit shows.
    std::string DaysChange(const std::string& text);

    // OK: the changes line when a category was clicked.
    void OKBtnClick();
    // Cancel and the close box: line 241 when a category was clicked; the values of the opening.
    void CancelBtnClick();
    // FormDestroy (however the dialog goes): the closing line.
    void FormDestroy();

private:
    void log(int line) const;

    BaseState& base_;
    std::array<bool, kBoxes> boxes_{true, true, false, false, false, false};
    std::array<bool, kBoxes> flags_backup_{};
    std::int32_t days_backup_ = 0;
    bool changed_ = false;
};

} // namespace station
