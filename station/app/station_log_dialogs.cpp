/*
 * The constructor connects three menu items of the main form to handlers. Each handler opens its
 * dialog through the shared registry and, only when a dialog comes back, stores it in a QPointer
 * that turns null once the dialog is deleted.
 */
#include "station_log_dialogs.h"

#include "ui/main/main_form.h"

namespace station {

StationLogDialogs::StationLogDialogs(TMain_Kastrel_Form& form, StationState& state,
                                     DialogRegistry& dialogs, StationArchive& archive,
                                     InfoNotice& notice, std::function<void()> afterClear)
    : state_(state), dialogs_(dialogs), archive_(archive), notice_(notice),
      after_clear_(std::move(afterClear)) {
    form.ConnectItem("ViewRepMenu", [this] { ViewRepMenuClick(); });
    form.ConnectItem("AdjRepMenu", [this] { AdjRepMenuClick(); });
    form.ConnectItem("FormDiskWriteModeMenu", [this] { FormDiskWriteModeMenuClick(); });
}

void StationLogDialogs::ViewRepMenuClick() {
    if (TViewRepForm* dialog = OpenSettingsDialog<TViewRepForm>(
            dialogs_, SettingsDialog::ViewRep, [this] { return new TViewRepForm(state_.Base); })) {
        view_rep_ = dialog;
    }
}

void StationLogDialogs::AdjRepMenuClick() {
    if (TRepForm* dialog = OpenSettingsDialog<TRepForm>(
            dialogs_, SettingsDialog::Rep, [this] { return new TRepForm(state_.Base); })) {
        rep_ = dialog;
    }
}

void StationLogDialogs::FormDiskWriteModeMenuClick() {
    TFormDiskWriteMode* dialog =
        OpenSettingsDialog<TFormDiskWriteMode>(dialogs_, SettingsDialog::DiskWriteMode, [this] {
            // The disk-write-mode dialog gets the archive and the notice, a callback that frees
            // the notice, and the caller's after-clear action unchanged.
            DiskWriteModePorts ports{
                state_.Base, state_.Settings, archive_, notice_, [this] { notice_.Free(); },
                after_clear_};
            return new TFormDiskWriteMode(state_.Base, state_.Settings, std::move(ports));
        });
    if (dialog != nullptr) {
        disk_write_mode_ = dialog;
    }
}

} // namespace station
