// The capture tuning dialog (TAdjGainForm) without widgets: per board and input the camera level
// and its automatic control, per board the notch filter and the settle time, and the PCI
// bridge setting. The controls write the live tables at once; the capture side sends them at
// the next camera switch. Only the PCI setting goes to the hardware from here. Changes are found
// by comparing with the undo copy taken at showing; Cancel puts the whole copy back.
#pragma once

#include "base/base_state.h"
#include "host_bridge.h"
#include "live/live_ports.h"

#include <array>
#include <cstdint>
#include <string>

namespace station {

namespace adj_gain_lines {
inline constexpr int kInput = 118;
inline constexpr int kAdcGroup = 148;
inline constexpr int kRange = 149;
inline constexpr int kAuto = 150;
inline constexpr int kUse = 74;
inline constexpr int kNotchOff = 196;
inline constexpr int kTitle = 271;
inline constexpr int kNotchGroup = 272;
inline constexpr int kDelayGroup = 278;
inline constexpr int kBoard = 279;
inline constexpr int kPciGroup = 290;
inline constexpr int kPciGroupNoBridge = 291;
} // namespace adj_gain_lines

inline constexpr int kMaxAdcRange = 63;
inline constexpr int kMaxSwitchDelayMs = 300;

// What the dialog shows.
struct AdjGainControls {
    int Board = 1; // UpDown2, Label4
    int Input = 1; // UpDown1, Label1
    int Level = 0; // ScrollBar1, Label2
    bool Auto = false;
    bool LevelOn = true; // ScrollBar1 and Label2 enabled
    bool NotchOff = false;
    int Delay = 0; // DelayTB, Label3
    bool PciOn = false;
    bool PciFix = false;
};

class AdjGainModel {
public:
    struct Ports {
        const BaseState& Base;
        LiveTables& Tables;
        // The stored configuration's setting, the station's only copy.
        bool& PciFix;
        const HostBridge& Bridge;
        const BoardLibrary& Library;
    };

    explicit AdjGainModel(Ports ports) : ports_(ports) {}
    AdjGainModel(const AdjGainModel&) = delete;
    AdjGainModel& operator=(const AdjGainModel&) = delete;

    const AdjGainControls& Controls() const { return c_; }
    const LanguageList& Lang() const { return ports_.Base.LangList; }
    // Line 290 with the bridge, else 291.
    int PciGroupLine() const;

    // Loads board 1 input 1, takes the undo copy, writes the opening line.
    void FormShow();
    void BoardChanged(int board);
    void InputChanged(int input);
    void LevelChange(int position);
    void AutoClick(bool on);
    void NotchClick(bool on);
    void DelayChange(int position);
    void PciClick(bool on);
    // The level moved by automatic control is shown.
    void Timer1Timer();
    void OKBtnClick();
    void CancelBtnClick();
    // The closing line, once.
    void FormDestroy();

    // Something differs from the undo copy.
    bool Differs() const;

private:
    struct Undo {
        std::array<std::array<std::int32_t, kCameraCount + 1>, kChipCount + 1> AdcRange{};
        std::array<std::array<bool, kCameraCount + 1>, kChipCount + 1> AutoGain{};
        std::array<std::int32_t, kChipCount + 1> SwitchDelay{};
        std::array<bool, kChipCount + 1> NotchOff{};
        bool PciFix = false;
    };
    Undo take() const;
    void load_input();
    void set_pci_fix(bool on);
    std::int32_t& level() {
        return ports_.Tables
            .AdcRange[static_cast<std::size_t>(c_.Board)][static_cast<std::size_t>(c_.Input)];
    }

    Ports ports_;
    AdjGainControls c_;
    Undo undo_;
    bool destroyed_ = false;
};

} // namespace station
