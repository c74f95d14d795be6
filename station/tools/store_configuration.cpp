// tolm-store-configuration <program folder> [--remote <station>[,<station>...]]: when the
// folder holds no stored configuration, writes configuration 1 with the engine's own save:
// four camera windows, one on each chip (chip 1 camera 3, chip 2 camera 7, chip 3 camera 10,
// chip 4 camera 16), tiled below the main window, with the default camera names and tables.
// With --remote the windows show those cameras of remote station 1..20 instead, the first and
// third as raw pictures, the second and fourth as JPEG; a list gives each window its station
// in order (0: the local camera), the last one for the windows beyond it. Answers 0 when the
// folder holds a configuration afterwards.
#include "configuration/conf_main_tables.h"
#include "configuration/configuration_files.h"
#include "base/base_state.h"
#include "configuration/configuration_loader.h"
#include "base/language.h"
#include "base/program_dir.h"
#include "base/settings_dialogs.h"
#include "live/chanel_slots.h"
#include "live/chanel_window.h"
#include "live/live_ports.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <map>
#include <memory>

namespace {

using namespace station;

constexpr std::array<std::pair<int, int>, kChipCount> kWindows{{{1, 3}, {2, 7}, {3, 10}, {4, 16}}};
constexpr int kWidth = 330;
constexpr int kHeight = 260;
// Below the main window's opened menus in the run's screenshot.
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

bool holds_configuration(const std::filesystem::path& folder) {
    for (int n = 1; n <= kConfigurationCount; ++n) {
        if (std::filesystem::exists(folder / ChannelSetFileName(n))) {
            return true;
        }
    }
    return false;
}

} // namespace

// "s,s,..." as the stations of the four windows; false when an entry is not 0..20.
bool parse_remotes(const std::string& text, std::array<int, kChipCount>& out) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (at > text.size()) {
            out[i] = out[i - 1];
            continue;
        }
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        char* end = nullptr;
        const long n = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || (n != 0 && !ValidRemote(static_cast<int>(n)))) {
            return false;
        }
        out[i] = static_cast<int>(n);
        at = comma + 1;
    }
    return at > text.size();
}

int main(int argc, char** argv) {
    std::array<int, kChipCount> remote{};
    const bool remote_ok =
        argc == 4 && std::string(argv[2]) == "--remote" && parse_remotes(argv[3], remote);
    if ((argc != 2 && argc != 4) || (argc == 4 && !remote_ok)) {
        std::fprintf(stderr, "usage: %s <program folder> [--remote <station 0..20>[,...]]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    if (holds_configuration(folder)) {
        return 0;
    }
    BaseState base;
    SetProgramDir(base, folder.string());
    // The default camera names come from the language file.
    base.LangList.LoadFromFile(folder / kLanguageFileName);

    LiveTables tables;
    ApplyConfMain(DefaultConfMain(base.LangList), tables, base);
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
        if (remote[static_cast<std::size_t>(i)] > 0) {
            w.RemNumber = remote[static_cast<std::size_t>(i)];
            w.NetJpeg = i % 2 == 1 ? 1 : 0;
        }
        slots.ChanelForms[static_cast<std::size_t>(slot)] = &w;
        slots.ChanelPresent[static_cast<std::size_t>(slot)] = true;
        places.places[slot] = {(i % 2) * (kWidth + 10), kTop + (i / 2) * (kHeight + 40), kHeight,
                               kWidth};
    }
    ConfigurationState state;
    DialogRegistry dialogs;
    ConfigurationLoader loader(base, state, tables, slots, dialogs, places);
    if (!loader.SaveConfiguration(1)) {
        std::fprintf(stderr, "configuration 1 could not be written to %s\n", argv[1]);
        return 1;
    }
    std::printf("Stored configuration 1 (four camera windows) in %s\n", argv[1]);
    return 0;
}
