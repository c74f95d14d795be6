/*
 * Loads a stored configuration into the running station and saves the running state as one, over
 * an abstract ConfigurationWindows so the engine steps run without widgets. A load frees the
 * settings dialogs and camera windows, sends the relays off, reads the main file and the channel
 * set, then rebuilds each used slot's window in two passes: create all, then fill and place each.
 * A save writes the channel set, the main file and each used window's files, and tries every file
 * even after one fails. ScheduleTimer keeps a due configuration in PendingLoad until no message
 * box is open and no load is running.
 */
#include "configuration_loader.h"

#include "conf_main_tables.h"
#include "configuration_files.h"
#include "base/base_state.h"
#include "base/message_boxes.h"
#include "base/settings_dialogs.h"
#include "live/chanel_slots.h"
#include "live/live_ports.h"

#include <utility>

namespace station {
namespace {

// Enables the stored-configurations dialog again however the load ends.
class AdjConfDisabled {
public:
    explicit AdjConfDisabled(ConfigurationWindows& windows) : windows_(windows) {
        windows_.EnableAdjConf(false);
    }
    ~AdjConfDisabled() { windows_.EnableAdjConf(true); }
    // Not copyable, so exactly one destructor re-enables the dialog for each disable.
    AdjConfDisabled(const AdjConfDisabled&) = delete;
    AdjConfDisabled& operator=(const AdjConfDisabled&) = delete;

private:
    ConfigurationWindows& windows_;
};

// The slot arrays are indexed by the slot number itself (1..kSlotCount), while ChannelSet::Present
// is 0-based, hence the m - 1 when the two meet.
std::size_t index(int slot) {
    return static_cast<std::size_t>(slot);
}

} // namespace

ConfigurationLoader::ConfigurationLoader(BaseState& base, ConfigurationState& state,
                                         LiveTables& tables, ChanelSlots& slots,
                                         DialogRegistry& dialogs, ConfigurationWindows& windows)
    : base_(base), state_(state), tables_(tables), slots_(slots), dialogs_(dialogs),
      windows_(windows) {}

void ConfigurationLoader::LoadConfiguration(int n) {
    // Checked before the guard, so an out-of-range n leaves the dialog, CurConf and every window
    // untouched.
    if (n < 1 || n > kConfigurationCount) {
        return;
    }
    const AdjConfDisabled disabled(windows_);
    // Set before any file is read, so a missing configuration still becomes current.
    state_.CurConf = n;

    dialogs_.Free(kLoadConfigurationFrees);
    windows_.HideViewer();
    // Freeing clears each slot's form, which lets the creation pass below make fresh windows for
    // every used slot.
    windows_.FreeCameraWindows();

    windows_.WriteAllRelaysOff();

    // The main file is applied to the tables and base, the rest is kept in the state, and the main
    // window is placed before any camera window exists.
    const ConfMain conf = ReadConfMainFile(base_, n, LevelsOf(tables_));
    ApplyConfMain(conf, tables_, base_);
    KeepConfMain(conf, state_);
    windows_.PlaceMainWindow(conf.MainPlace);
    const ChannelSet set = ReadChannelSetFile(base_, n);
    for (int m = 1; m <= kSlotCount; ++m) {
        slots_.ChanelPresent[index(m)] = set.Present[index(m - 1)];
    }

    // Slot 3 marked present with no form gets a window; a slot that already has one is left as it
    // is.
    for (int m = 1; m <= kSlotCount; ++m) {
        if (!slots_.ChanelPresent[index(m)] || slots_.ChanelForms[index(m)] != nullptr) {
            continue;
        }
        // CreateCameraWindow expects NewChanelNumber to name the slot it builds.
        slots_.NewChanelNumber = m;
        ChanelWindow* window = windows_.CreateCameraWindow(m);
        slots_.ChanelForms[index(m)] = window;
        // A slot without a window is no used slot.
        slots_.ChanelPresent[index(m)] = window != nullptr;
    }

    // Every window is created before any gets its files and place, giving the order create 2,
    // create 5, place 2, place 5.
    for (int m = 1; m <= kSlotCount; ++m) {
        if (ChanelWindow* window = slots_.Used(m)) {
            const ChanelParams params = LoadChanelWindowFiles(base_, n, m, *window);
            windows_.PlaceCameraWindow(m, params.Place);
        }
    }

    // In stealth the windows exist but stay hidden.
    if (!windows_.StealthActive()) {
        windows_.ShowCameraWindows();
    }
    if (StatusSet) {
        StatusSet();
    }
}

bool ConfigurationLoader::SaveConfiguration(int n) {
    if (n < 1 || n > kConfigurationCount) {
        return false;
    }
    // Current even when a write below fails.
    state_.CurConf = n;
    ChannelSet set;
    for (int m = 1; m <= kSlotCount; ++m) {
        // Presence comes from Used, so only slots that also hold a window are saved as used.
        set.Present[index(m - 1)] = slots_.Used(m) != nullptr;
    }
    bool ok = WriteChannelSetFile(base_, n, set);

    const AdjConfDisabled disabled(windows_);
    // Starts from defaults, so anything not collected is saved as its default.
    ConfMain conf = DefaultConfMain(base_.LangList);
    CollectConfMain(tables_, base_, conf);
    CollectKept(state_, conf);
    conf.MainPlace = windows_.MainWindowPlace();
    // The write comes first in the &&, so an earlier failure never skips it; any failure makes the
    // result false.
    ok = WriteConfMainFile(base_, n, conf) && ok;

    for (int m = 1; m <= kSlotCount; ++m) {
        if (const ChanelWindow* window = slots_.Used(m)) {
            ok = SaveChanelWindowFiles(base_, n, m, *window, windows_.CameraWindowPlace(m)) && ok;
        }
    }
    return ok;
}

void ConfigurationLoader::ScheduleTimer(const ConfScheduleTable& schedule,
                                        const LocalDateTime& now) {
    if (const std::optional<int> due = ScheduleCheck(schedule, state_.CurConf, now)) {
        state_.PendingLoad = *due;
    }
    if (state_.PendingLoad == 0 || OpenMessageBoxes() > 0 || state_.ConfLoading) {
        return;
    }
    const int n = std::exchange(state_.PendingLoad, 0);
    if (n != state_.CurConf) {
        LoadConfiguration(n);
    }
}

} // namespace station
