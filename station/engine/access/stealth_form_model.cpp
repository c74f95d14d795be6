#include "stealth_form_model.h"

#include "base/dialog_log.h"
#include "base/language_lines.h"
#include "settings/settings_files.h"

namespace station {

std::string StealthFormModel::Caption() const {
    return base_.LangList[kLineStealthDialog];
}
std::string StealthFormModel::StealthAtStartText() const {
    return base_.LangList[kLineStealthAtStart];
}
std::string StealthFormModel::AutoStartText() const {
    return base_.LangList[kLineAutoStart];
}
std::string StealthFormModel::StealthNowText() const {
    return base_.LangList[kLineStealthNow];
}

void StealthFormModel::FormShow() {
    undo_stealth_ = settings_.StealthAtStart;
    undo_autostart_ = settings_.AutoStart;
    LogDialogOpened(base_, Caption());
}

bool StealthFormModel::changed() const {
    return settings_.StealthAtStart != undo_stealth_ || settings_.AutoStart != undo_autostart_;
}

void StealthFormModel::OKBtnClick() {
    if (changed()) {
        LogDialogChanged(base_, Caption());
    }
    common_ending();
}

void StealthFormModel::CancelBtnClick() {
    if (changed()) {
        LogDialogChanged(base_, Caption());
        LogDialogCancelled(base_);
    }
    settings_.StealthAtStart = undo_stealth_;
    settings_.AutoStart = undo_autostart_;
    common_ending();
}

void StealthFormModel::BB1Click() {
    if (changed()) {
        LogDialogChanged(base_, Caption());
    }
    LogDialogButton(base_, StealthNowText());
    common_ending();
    port_.EnableStealthTimer();
}

void StealthFormModel::FormDestroy() {
    LogDialogClosed(base_, Caption());
}

void StealthFormModel::common_ending() {
    SaveStealth(base_, settings_);
    SaveAutoRun(base_, settings_);
    port_.ApplyAutoRun(settings_.AutoStart);
}

} // namespace station
