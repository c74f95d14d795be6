/*
 * Writes configuration 1 into a program folder by building in memory what the engine's save reads.
 * It takes the default main settings from the folder's language file, then makes one camera window
 * per slot from 1 to kChipCount with its chip and camera numbers and its tiled screen place. The
 * caller's Station hook runs after the defaults, and its Window hook runs after each window's
 * numbers are set, so both can override them. ConfigurationLoader then saves the result.
 */
#include "four_windows.h"

#include "base/language.h"
#include "base/program_dir.h"
#include "base/settings_dialogs.h"
#include "configuration/conf_main_tables.h"
#include "configuration/configuration_loader.h"
#include "live/chanel_slots.h"

#include <array>
#include <map>
#include <memory>

namespace station {
namespace {

// Per window index, a pair of (chip, camera).
constexpr std::array<std::pair<int, int>, kChipCount> kWindows{{{1, 3}, {2, 7}, {3, 10}, {4, 16}}};
constexpr int kWidth = 330;
constexpr int kHeight = 260;
// Below the main window's opened menus in the run's screenshot.
constexpr int kTop = 300;

// The places the save asks for; nothing else of the window system is needed to save.
class StoredPlaces : public ConfigurationWindows {
public:
    // SaveFourWindows fills this per slot. CameraWindowPlace uses at(), so asking for a slot
    // without an entry throws.
    std::map<int, WindowPlace> places;
    void EnableAdjConf(bool) override {}
    void HideViewer() override {}
    void FreeCameraWindows() override {}
    ChanelWindow* CreateCameraWindow(int) override { return nullptr; }
    void PlaceCameraWindow(int, const WindowPlace&) override {}
    WindowPlace CameraWindowPlace(int slot) const override { return places.at(slot); }
    void ShowCameraWindows() override {}
    // Uses the same left, top, height, width order as the camera places: 60 high and 670 wide,
    // spanning both window columns and the 10-pixel gap between them.
    WindowPlace MainWindowPlace() const override { return {0, 0, 60, 2 * kWidth + 10}; }
    void PlaceMainWindow(const WindowPlace&) override {}
    void WriteAllRelaysOff() override {}
    bool StealthActive() const override { return false; }
};

} // namespace

bool SaveFourWindows(const std::filesystem::path& folder, const FourWindowsSetUp& setUp) {
    BaseState base;
    SetProgramDir(base, folder.string());
    // The default camera names come from the language file.
    base.LangList.LoadFromFile(folder / kLanguageFileName);

    LiveTables tables;
    ApplyConfMain(DefaultConfMain(base.LangList), tables, base);
    if (setUp.Station) {
        setUp.Station(base, tables);
    }
    ChanelContext context;
    context.Tables = &tables;
    ChanelSlots slots;
    StoredPlaces places;
    // Owns the windows until the save has run; slots only holds raw pointers to them.
    std::array<std::unique_ptr<ChanelWindow>, kChipCount> windows;
    for (int i = 0; i < kChipCount; ++i) {
        const int slot = i + 1;
        windows[static_cast<std::size_t>(i)] = std::make_unique<ChanelWindow>(slot, context);
        ChanelWindow& w = *windows[static_cast<std::size_t>(i)];
        w.ChNumber = kWindows[static_cast<std::size_t>(i)].first;
        w.CamNumber = kWindows[static_cast<std::size_t>(i)].second;
        if (setUp.Window) {
            setUp.Window(i, w);
        }
        slots.ChanelForms[static_cast<std::size_t>(slot)] = &w;
        slots.ChanelPresent[static_cast<std::size_t>(slot)] = true;
        // Two columns and two rows. Example: i 3 lands at left 340 (330 + 10) and top 600 (300 +
        // 260 + 40).
        places.places[slot] = {(i % 2) * (kWidth + 10), kTop + (i / 2) * (kHeight + 40), kHeight,
                               kWidth};
    }
    ConfigurationState state;
    DialogRegistry dialogs;
    ConfigurationLoader loader(base, state, tables, slots, dialogs, places);
    return loader.SaveConfiguration(1);
}

} // namespace station
