// Configuration 1 with four camera windows, one on each chip (chip 1 camera 3, chip 2 camera 7,
// chip 3 camera 10, chip 4 camera 16), tiled below the main window, written with the engine's
// own save and the default camera names and tables of the folder's language file.
#pragma once

#include "base/base_state.h"
#include "live/chanel_window.h"
#include "live/live_ports.h"

#include <filesystem>
#include <functional>

namespace station {

struct FourWindowsSetUp {
    // Changes the station-wide values after the defaults were applied.
    std::function<void(BaseState&, LiveTables&)> Station;
    // Changes window `index` (0..3) after its chip and camera were set.
    std::function<void(int index, ChanelWindow&)> Window;
};

// Whether configuration 1 was written into `folder`.
bool SaveFourWindows(const std::filesystem::path& folder, const FourWindowsSetUp& setUp = {});

} // namespace station
