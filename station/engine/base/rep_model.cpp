/*
 * Backs the work-log settings dialog. Each box click writes straight into the shared flags and
 * logs lines around the change. The opening takes an undo copy, and Cancel restores it. FormShow
 * must come first, since it fills the backups that Cancel reads.
 */
#include "rep_model.h"

#include "dialog_log.h"
#include "digits_entry.h"
#include "work_log.h"
#include "work_log_lines.h"

#include <win32/dialogs.h>

namespace station {

namespace {

void beep() {
    MessageBeep(MB_OK);
}

} // namespace

RepModel::RepModel(BaseState& base) : base_(base) {}

std::string RepModel::Caption() const {
    return base_.LangList[work_log_lines::kSettingsCaption];
}

void RepModel::log(int line) const {
    WriteReport(base_, kDialogLogCategory, base_.LangList[line]);
}

// A box that already matches the model runs no click and writes no line. Only the differing ones
// log their on- or off-line.
void RepModel::FormShow() {
    for (int n = 1; n <= kBoxes; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        flags_backup_[i] = base_.ReportFlags[i];
        if (boxes_[i] != base_.ReportFlags[i]) {
            BoxClick(n, base_.ReportFlags[i]);
        }
    }
    days_backup_ = base_.ReportDays;
    changed_ = false;
    log(work_log_lines::kSettingsOpened);
}

void RepModel::BoxClick(int n, bool on) {
    if (n < 1 || n > kBoxes) {
        return;
    }
    const auto i = static_cast<std::size_t>(n - 1);
    boxes_[i] = on;
    // The off-line is written before the flag drops, so it is still logged while that category is
    // on.
    if (!on) {
        log(work_log_lines::OffLine(n));
    }
    base_.ReportFlags[i] = on;
    // The on-line goes out after the flag is set; the on-line's number is the off-line's number
    // plus one.
    if (on) {
        log(work_log_lines::OffLine(n) + 1);
    }
    // Box 1 is the log switch and does not count as a change. Only categories 2..6 mark the dialog
    // changed.
    if (n >= 2) {
        changed_ = true;
    }
}

std::string RepModel::DaysText() const {
    return std::to_string(base_.ReportDays);
}

bool RepModel::DaysKeyPasses(char key) {
    if ((key >= '0' && key <= '9') || key == '\b') {
        return true;
    }
    beep();
    return false;
}

std::string RepModel::DaysChange(const std::string& text) {
    // Non-digits are dropped and at most four digits are kept. For example, "1a2" shows "12" with
    // a beep, and "99999" shows "9999".
    const DigitsEntry entry = FilterDigits(text, kDaysLength, 9999);
    const bool empty = entry.text.empty();
    if (entry.beep || empty) {
        beep();
    }
    // An empty result shows "1". With four digits at most, stoi cannot overflow.
    const std::string shown = empty ? std::string(1, '1') : entry.text;
    base_.ReportDays = std::stoi(shown);
    return shown;
}

void RepModel::OKBtnClick() {
    if (changed_) {
        log(work_log_lines::kSettingsChanged);
    }
}

void RepModel::CancelBtnClick() {
    if (changed_) {
        LogDialogCancelled(base_);
    }
    changed_ = false;
    // Restoring writes the flags back directly, without BoxClick, so no per-box lines are logged
    // on cancel.
    for (std::size_t i = 0; i < flags_backup_.size(); ++i) {
        base_.ReportFlags[i] = flags_backup_[i];
        boxes_[i] = flags_backup_[i];
    }
    base_.ReportDays = days_backup_;
}

void RepModel::FormDestroy() {
    log(work_log_lines::kSettingsClosed);
}

} // namespace station
