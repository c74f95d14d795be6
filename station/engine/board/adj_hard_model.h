// The board I2C map dialog (TAdjHardForm) without widgets: per external register (video
// switch, level DAC, sensors, relays) its I2C address and the board whose bus it hangs on, the
// eight entries of the station's `HrdMap`, changed at once. A change makes board control
// forget what it sent to the moved device, so the values in force reach it at its next write.
// The map is saved to "hrdini.pdt" at OK (an OK that cannot write it keeps the dialog open)
// and when the dialog goes, however it goes.
#pragma once

#include "base/base_state.h"
#include "board_control.h"
#include "settings/settings_state.h"

#include <optional>
#include <string>
#include <vector>

namespace station {

namespace adj_hard_lines {
inline constexpr int kTitle = 161;
inline constexpr int kCommGroup = 282;
inline constexpr int kDacGroup = 283;
inline constexpr int kSensGroup = 284;
inline constexpr int kUprGroup = 285;
inline constexpr int kAddress = 286;
inline constexpr int kBoard = 279;
} // namespace adj_hard_lines

// The map's entries in their order.
enum class HrdEntry {
    CommAdr,
    CommChanel,
    DacAdr,
    DacChanel,
    SensAdr,
    SensChanel,
    UprAdr,
    UprChanel
};
inline constexpr int kHrdEntryCount = 8;

class AdjHardModel {
public:
    // `control` may be null (no board control to tell).
    AdjHardModel(const BaseState& base, SettingsState& settings, BoardControl* control)
        : base_(base), settings_(settings), control_(control) {}

    // A list's items: addresses as two upper-case hexadecimal digits, boards in decimal.
    static std::vector<std::string> Items(HrdEntry e);
    // The list's selected index (entry - 1; -1 when the entry is out of its list).
    int Selected(HrdEntry e) const;

    // The undo copy and the opening line.
    void FormShow();
    // The entry := index + 1 at once.
    void Select(HrdEntry e, int index);
    void OKBtnClick();
    void CancelBtnClick();
    // "hrdini.pdt" written with the map as it is; false when it could not be.
    bool Save();
    // The closing line and "hrdini.pdt" unless it already holds the map, once. False when the
    // file could not be written.
    bool FormDestroy();

private:
    std::int32_t& entry(HrdEntry e);
    std::int32_t entry(HrdEntry e) const;
    // Board control forgets what it sent to the devices moved since `before`.
    void moved_from(const HrdMapTable& before);

    const BaseState& base_;
    SettingsState& settings_;
    BoardControl* control_;
    HrdMapTable undo_ = kHrdMapDefaults;
    std::optional<HrdMapTable> saved_; // what the last write of "hrdini.pdt" held
    bool destroyed_ = false;
};

} // namespace station
