// The control-monitor modes dialog (TFormMonControl) without widgets: per monitor whether the
// operator may switch it by hand and whether detection results switch it. The check boxes write
// the live tables at once; Cancel puts the copy taken at showing back. No work-log lines.
#pragma once

#include "live/live_ports.h"

#include <array>

namespace station {

namespace mon_control_lines {
inline constexpr int kTitle = 162;
inline constexpr int kMonitor = 281;
inline constexpr int kManual = 163;
inline constexpr int kByFind = 164;
} // namespace mon_control_lines

class MonControlModel {
public:
    explicit MonControlModel(LiveTables& tables) : tables_(tables) {}

    int Monitor() const { return monitor_; }
    bool Manual() const { return tables_.MonManual[static_cast<std::size_t>(monitor_)]; }
    bool ByFind() const { return tables_.MonByFind[static_cast<std::size_t>(monitor_)]; }

    // The undo copy; monitor 1 selected.
    void FormShow();
    void MonitorChanged(int m);
    void ManualClick(bool on);
    void FindClick(bool on);
    void CancelBtnClick();

private:
    LiveTables& tables_;
    int monitor_ = 1;
    std::array<bool, kMonitorCount + 1> undo_manual_{};
    std::array<bool, kMonitorCount + 1> undo_by_find_{};
};

} // namespace station
