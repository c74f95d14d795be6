/*
 * Backs the capture tuning dialog: each control handler writes straight into the shared live
 * tables or the PCI setting and mirrors the value into the shown controls `c_`. FormShow must run
 * first, since it fills the controls for board 1 input 1 and takes `undo_`, the snapshot that
 * Differs compares with and CancelBtnClick copies back. The board and input chosen pick the cell
 * of the level and automatic tables that level() and the handlers use.
 */
#include "adj_gain_model.h"

#include "base/dialog_log.h"

#include <algorithm>

namespace station {
namespace L = adj_gain_lines;
namespace {

// Turns a 1-based board or input number into an index; the loops run 1..kChipCount, leaving slot 0
// unused.
std::size_t at(int n) {
    return static_cast<std::size_t>(n);
}

} // namespace

int AdjGainModel::PciGroupLine() const {
    return ports_.Bridge.BridgePresent ? L::kPciGroup : L::kPciGroupNoBridge;
}

AdjGainModel::Undo AdjGainModel::take() const {
    const LiveTables& t = ports_.Tables;
    Undo u;
    // Copies whole rows per board, so every input's level and automatic flag goes into the copy;
    // slot 0 stays zero on both sides of Differs.
    for (int k = 1; k <= kChipCount; ++k) {
        u.AdcRange[at(k)] = t.AdcRange[at(k)];
        u.AutoGain[at(k)] = t.AutoGain[at(k)];
        u.SwitchDelay[at(k)] = t.SwitchDelay[at(k)];
        u.NotchOff[at(k)] = t.NotchOff[at(k)];
    }
    u.PciFix = ports_.PciFix;
    return u;
}

bool AdjGainModel::Differs() const {
    const Undo now = take();
    return now.AdcRange != undo_.AdcRange || now.AutoGain != undo_.AutoGain ||
           now.SwitchDelay != undo_.SwitchDelay || now.NotchOff != undo_.NotchOff ||
           now.PciFix != undo_.PciFix;
}

void AdjGainModel::FormShow() {
    c_.PciOn = ports_.Bridge.BridgePresent;
    c_.PciFix = ports_.PciFix;
    // Neither call writes the tables, so the copy taken next holds exactly what the dialog opened
    // with.
    BoardChanged(1);
    InputChanged(1);
    undo_ = take();
    LogDialogOpened(ports_.Base, Lang()[L::kTitle]);
}

void AdjGainModel::load_input() {
    // Clamped for display only; a table value outside 0..kMaxAdcRange stays in the table until the
    // scroll bar moves.
    c_.Level = std::clamp(level(), 0, kMaxAdcRange);
    c_.Auto = ports_.Tables.AutoGain[at(c_.Board)][at(c_.Input)];
    // With automatic control on, the scroll bar is disabled and Timer1Timer keeps the shown level
    // in step with the table.
    c_.LevelOn = !c_.Auto;
}

void AdjGainModel::BoardChanged(int board) {
    // An out-of-range board is clamped, e.g. 0 becomes 1, so level() reads a row within
    // 1..kChipCount.
    c_.Board = std::clamp(board, 1, kChipCount);
    c_.NotchOff = ports_.Tables.NotchOff[at(c_.Board)];
    c_.Delay = std::clamp(ports_.Tables.SwitchDelay[at(c_.Board)], 0, kMaxSwitchDelayMs);
    load_input();
}

void AdjGainModel::InputChanged(int input) {
    c_.Input = std::clamp(input, 1, kCameraCount);
    load_input();
}

void AdjGainModel::LevelChange(int position) {
    c_.Level = std::clamp(position, 0, kMaxAdcRange);
    // The clamped position is what goes into the table, so the table and the scroll bar agree.
    level() = c_.Level;
}

void AdjGainModel::AutoClick(bool on) {
    ports_.Tables.AutoGain[at(c_.Board)][at(c_.Input)] = on;
    // Reloading refreshes Level and LevelOn from the flag just written.
    load_input();
}

void AdjGainModel::NotchClick(bool on) {
    c_.NotchOff = on;
    ports_.Tables.NotchOff[at(c_.Board)] = on;
}

void AdjGainModel::DelayChange(int position) {
    c_.Delay = std::clamp(position, 0, kMaxSwitchDelayMs);
    ports_.Tables.SwitchDelay[at(c_.Board)] = c_.Delay;
}

void AdjGainModel::set_pci_fix(bool on) {
    ports_.PciFix = on;
    c_.PciFix = on;
}

void AdjGainModel::PciClick(bool on) {
    set_pci_fix(on);
    // Unlike the table handlers, this one calls ApplyFix at once.
    ports_.Bridge.ApplyFix(ports_.Base, ports_.Library, on);
}

void AdjGainModel::Timer1Timer() {
    c_.Level = std::clamp(level(), 0, kMaxAdcRange);
}

void AdjGainModel::OKBtnClick() {
    if (Differs()) {
        LogDialogChanged(ports_.Base, Lang()[L::kTitle]);
    }
}

void AdjGainModel::CancelBtnClick() {
    // Differs is read before the copy goes back; afterwards nothing would differ, and the change
    // and cancel lines would never be written.
    const bool differed = Differs();
    LiveTables& t = ports_.Tables;
    for (int k = 1; k <= kChipCount; ++k) {
        t.AdcRange[at(k)] = undo_.AdcRange[at(k)];
        t.AutoGain[at(k)] = undo_.AutoGain[at(k)];
        t.SwitchDelay[at(k)] = undo_.SwitchDelay[at(k)];
        t.NotchOff[at(k)] = undo_.NotchOff[at(k)];
    }
    set_pci_fix(undo_.PciFix);
    // ApplyFix runs on Cancel even when the setting did not change.
    ports_.Bridge.ApplyFix(ports_.Base, ports_.Library, undo_.PciFix);
    // Reloads the controls for the board in view from the restored tables; the input number stays.
    BoardChanged(c_.Board);
    if (differed) {
        LogDialogChanged(ports_.Base, Lang()[L::kTitle]);
        LogDialogCancelled(ports_.Base);
    }
}

void AdjGainModel::FormDestroy() {
    // FormDestroy may be called more than once; the flag keeps the closing line to one.
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    LogDialogClosed(ports_.Base, Lang()[L::kTitle]);
}

} // namespace station
