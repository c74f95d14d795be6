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

bool StealthFormModel::OKBtnClick() {
    if (!save_files()) {
        return false;
    }
    if (changed()) {
        LogDialogChanged(base_, Caption());
    }
    port_.ApplyAutoRun(settings_.AutoStart);
    return true;
}

bool StealthFormModel::CancelBtnClick() {
    if (changed()) {
        LogDialogChanged(base_, Caption());
        LogDialogCancelled(base_);
    }
    settings_.StealthAtStart = undo_stealth_;
    settings_.AutoStart = undo_autostart_;
    const bool saved = save_files();
    port_.ApplyAutoRun(settings_.AutoStart);
    return saved;
}

bool StealthFormModel::BB1Click() {
    if (!save_files()) {
        return false;
    }
    if (changed()) {
        LogDialogChanged(base_, Caption());
    }
    LogDialogButton(base_, StealthNowText());
    port_.ApplyAutoRun(settings_.AutoStart);
    port_.EnableStealthTimer();
    return true;
}

void StealthFormModel::FormDestroy() {
    LogDialogClosed(base_, Caption());
}

bool StealthFormModel::save_files() {
    const bool stealth = SaveStealth(base_, settings_);
    return SaveAutoRun(base_, settings_) && stealth;
}

} // namespace station
