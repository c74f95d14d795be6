#include "system_status.h"

#include "access_rights.h"
#include "rights.h"
#include "base/settings_dialogs.h"

namespace station {
namespace {

// Right n at the level: all at full access, the ticked ones at limited access, none locked.
bool granted(const StatusInputs& in, int n) {
    if (in.Level == kAccessFull) {
        return true;
    }
    return in.Level == kAccessLimited && in.Rights[static_cast<std::size_t>(n - 1)];
}

} // namespace

std::vector<ControlSetting> SystemStatusControls(const StatusInputs& in) {
    bool any_board = false;
    bool format_busy = false;
    bool source_busy = false;
    for (int k = 1; k <= kChipCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        any_board = any_board || in.Boards[i];
        format_busy = format_busy || in.Busy[i].Format;
        source_busy = source_busy || in.Busy[i].Source;
    }

    std::vector<ControlSetting> out;
    const auto set = [&out](std::string name, bool on) { out.push_back({std::move(name), on}); };
    set("CLRBut", granted(in, kRightClearArchive));
    set("StealthMenu", granted(in, kRightStealth));
    if (!in.ConfLoading) {
        set("N1", granted(in, kRightConfigurations));
    }
    set("N7", in.Level == kAccessFull);
    set("ReviewMenu", granted(in, kRightReview));
    set("PriorMenu", any_board && granted(in, kRightPrior));
    set("FormDiskWriteModeMenu", granted(in, kRightDiskWriteMode));
    set("MonControlMenu", any_board && granted(in, kRightMonControl));
    set("AdjNetMenu", granted(in, kRightAdjNet));
    set("AdjADCMenu", any_board && granted(in, kRightCaptureTuning));
    set("AdjHardMenu", any_board && granted(in, kRightBoardMap));
    set("AdjRepMenu", granted(in, kRightWorkLog));
    set("ViewRepMenu", granted(in, kRightWorkLog));
    set("AddChanel", granted(in, kRightAddChanel));
    for (int k = 1; k <= kChipCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        if (!in.Busy[i].Format) {
            set("ResMenuItem" + std::to_string(k), in.Boards[i] && granted(in, kRightFormat));
        }
    }
    if (!format_busy) {
        set("ResMenu", any_board && granted(in, kRightFormat));
    }
    for (int k = 1; k <= kChipCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        if (!in.Busy[i].Source) {
            set("SoerceMenuItem" + std::to_string(k), in.Boards[i] && granted(in, kRightSource));
        }
    }
    if (!source_busy) {
        set("SoerceMenu", any_board && granted(in, kRightSource));
    }
    set("FindBtn", granted(in, kRightCameraSettings));
    set("WriteBtn", granted(in, kRightManualRecord));
    return out;
}

void SystemStatusSet(const BaseState& base, AccessState& access, DialogRegistry& dialogs,
                     StatusWindows& windows) {
    if (access.AccessStatus == kAccessLimited) {
        Status2Refresh(base, access);
    }
    const bool conf_loading = windows.ConfLoading();
    dialogs.Free(kSystemStatusFrees);
    if (!conf_loading) {
        dialogs.Free(SettingsDialog::AdjConf);
    }
    windows.HideViewer();

    StatusInputs in;
    in.Level = access.AccessStatus;
    in.Rights = access.AccessRights;
    in.Boards = windows.Boards();
    in.Busy = windows.DriverDialogs();
    in.ConfLoading = conf_loading;
    windows.ApplyControls(SystemStatusControls(in));
}

} // namespace station
