/*
 * Keeps the control-monitor dialog's selected monitor and writes each tick straight into the
 * MonManual and MonByFind tables, which are numbered from 1; FormShow takes the undo copy that
 * CancelBtnClick writes back for monitors 1..kMonitorCount.
 */
#include "mon_control_model.h"

#include <algorithm>

namespace station {

void MonControlModel::FormShow() {
    undo_manual_ = tables_.MonManual;
    undo_by_find_ = tables_.MonByFind;
    monitor_ = 1;
}

void MonControlModel::MonitorChanged(int m) {
    // Clamped so that monitor_ always indexes an entry from 1 to kMonitorCount.
    monitor_ = std::clamp(m, 1, kMonitorCount);
}

void MonControlModel::ManualClick(bool on) {
    tables_.MonManual[static_cast<std::size_t>(monitor_)] = on;
}

void MonControlModel::FindClick(bool on) {
    tables_.MonByFind[static_cast<std::size_t>(monitor_)] = on;
}

void MonControlModel::CancelBtnClick() {
    for (int m = 1; m <= kMonitorCount; ++m) {
        const auto i = static_cast<std::size_t>(m);
        tables_.MonManual[i] = undo_manual_[i];
        tables_.MonByFind[i] = undo_by_find_[i];
    }
}

} // namespace station
