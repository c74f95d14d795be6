// The menu handlers of the work-log viewer (`ViewRepMenuClick`), the work-log settings
// (`AdjRepMenuClick`) and the disk write mode (`FormDiskWriteModeMenuClick`): each opens its
// dialog without an owner unless it is open already.
#pragma once

#include "base/settings_dialogs.h"
#include "camera/station_archive.h"
#include "lifecycle/station_state.h"
#include "ui/archive/disk_write_mode_form.h"
#include "ui/common/info_form.h"
#include "ui/worklog/rep_form.h"
#include "ui/worklog/view_rep_form.h"

#include <QPointer>

#include <functional>

class TMain_Kastrel_Form;

namespace station {

class StationLogDialogs {
public:
    StationLogDialogs(TMain_Kastrel_Form& form, StationState& state, DialogRegistry& dialogs,
                      StationArchive& archive, InfoNotice& notice,
                      std::function<void()> afterClear);

    void ViewRepMenuClick();
    void AdjRepMenuClick();
    void FormDiskWriteModeMenuClick();

    // The open dialogs, or null.
    TViewRepForm* ViewRepForm() const { return view_rep_; }
    TRepForm* RepForm() const { return rep_; }
    TFormDiskWriteMode* FormDiskWriteMode() const { return disk_write_mode_; }

private:
    StationState& state_;
    DialogRegistry& dialogs_;
    StationArchive& archive_;
    InfoNotice& notice_;
    std::function<void()> after_clear_;
    QPointer<TViewRepForm> view_rep_;
    QPointer<TRepForm> rep_;
    QPointer<TFormDiskWriteMode> disk_write_mode_;
};

} // namespace station
