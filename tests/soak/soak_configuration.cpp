// tolm-soak-configuration <program folder>: writes configuration 1 of the soak with the engine's
// own save, over any stored one: four camera windows, one on each chip (chip 1 camera 3, chip 2
// camera 7, chip 3 camera 10, chip 4 camera 16); window 1 detects motion on the standard grid,
// window 2 alarms on sensor input 5 closed; both record their alarm frames (window 1 as JPEG,
// window 2 as BMP), energise a relay (3 held 5 s, longer than an object's crossing, 4 while the
// alarm lasts), switch their camera to alarm monitor 1 (so each alarm writes the crosspoint)
// and window 1 sounds the speaker. Every work-log category is on.
#include "base/base_state.h"
#include "base/language.h"
#include "base/program_dir.h"
#include "base/settings_dialogs.h"
#include "camera/adj_found_model.h"
#include "configuration/conf_main_tables.h"
#include "configuration/configuration_loader.h"
#include "live/chanel_slots.h"
#include "live/chanel_window.h"
#include "live/live_ports.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace station;

constexpr std::array<std::pair<int, int>, kChipCount> kWindows{{{1, 3}, {2, 7}, {3, 10}, {4, 16}}};
constexpr int kWidth = 330;
constexpr int kHeight = 260;
constexpr int kTop = 300;

// The places the save asks for; nothing else of the window system is needed to save.
class StoredPlaces : public ConfigurationWindows {
public:
    std::map<int, WindowPlace> places;
    void EnableAdjConf(bool) override {}
    void HideViewer() override {}
    void FreeCameraWindows() override {}
    ChanelWindow* CreateCameraWindow(int) override { return nullptr; }
    void PlaceCameraWindow(int, const WindowPlace&) override {}
    WindowPlace CameraWindowPlace(int slot) const override { return places.at(slot); }
    void ShowCameraWindows() override {}
    WindowPlace MainWindowPlace() const override { return {0, 0, 60, 2 * kWidth + 10}; }
    void PlaceMainWindow(const WindowPlace&) override {}
    void WriteAllRelaysOff() override {}
    bool StealthActive() const override { return false; }
};

void SetUpAlarm(ChanelWindow& w, int relay, int hold, int monitor, bool jpeg) {
    w.UseOutput = 1;
    w.OutputPin = relay;
    w.OutputState = 0;
    w.AlarmOutputTime = hold;
    w.WriteOnAlarm = 1;
    w.WriteJpeg = jpeg ? 1 : 0;
    w.ShowPoints = 1;
    w.AlarmMonNumber[static_cast<std::size_t>(monitor - 1)] = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    BaseState base;
    SetProgramDir(base, argv[1]);
    base.LangList.LoadFromFile(std::filesystem::path(argv[1]) / kLanguageFileName);

    LiveTables tables;
    ApplyConfMain(DefaultConfMain(base.LangList), tables, base);
    base.ReportFlags.fill(true);
    tables.MonByFind[1] = true;
    ChanelContext context;
    context.Tables = &tables;
    ChanelSlots slots;
    StoredPlaces places;
    std::array<std::unique_ptr<ChanelWindow>, kChipCount> windows;
    for (int i = 0; i < kChipCount; ++i) {
        const int slot = i + 1;
        windows[static_cast<std::size_t>(i)] = std::make_unique<ChanelWindow>(slot, context);
        ChanelWindow& w = *windows[static_cast<std::size_t>(i)];
        w.ChNumber = kWindows[static_cast<std::size_t>(i)].first;
        w.CamNumber = kWindows[static_cast<std::size_t>(i)].second;
        slots.ChanelForms[static_cast<std::size_t>(slot)] = &w;
        slots.ChanelPresent[static_cast<std::size_t>(slot)] = true;
        places.places[slot] = {(i % 2) * (kWidth + 10), kTop + (i / 2) * (kHeight + 40), kHeight,
                               kWidth};
    }
    ChanelWindow& motion = *windows[0];
    SetUpAlarm(motion, 3, 5, 1, true);
    motion.UseSound = 1;
    motion.UseSpeaker = 1;
    StandardPointGrid(motion.Detection);
    ChanelWindow& sensor = *windows[1];
    SetUpAlarm(sensor, 4, 0, 1, false);
    sensor.Detection.PointCount = 0;
    sensor.UseInput = 1;
    sensor.AlarmInputNumber = 5;
    sensor.AlarmInputState = 0; // a closed input is the alarm

    ConfigurationState state;
    DialogRegistry dialogs;
    ConfigurationLoader loader(base, state, tables, slots, dialogs, places);
    if (!loader.SaveConfiguration(1)) {
        std::fprintf(stderr, "configuration 1 could not be written to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
