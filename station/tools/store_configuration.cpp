// tolm-store-configuration <program folder> [--remote <station>[,<station>...]]: when the
// folder holds no stored configuration, writes configuration 1 with the engine's own save:
// four camera windows, one on each chip (chip 1 camera 3, chip 2 camera 7, chip 3 camera 10,
// chip 4 camera 16), tiled below the main window, with the default camera names and tables.
// With --remote the windows show those cameras of remote station 1..20 instead, the first and
// third as raw pictures, the second and fourth as JPEG; a list gives each window its station
// in order (0: the local camera), the last one for the windows beyond it. Answers 0 when the
// folder holds a configuration afterwards.
#include "four_windows.h"

#include "configuration/configuration_files.h"
#include "base/limits.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace station;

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
    const FourWindowsSetUp setUp{nullptr, [&](int i, ChanelWindow& w) {
                                     if (remote[static_cast<std::size_t>(i)] > 0) {
                                         w.RemNumber = remote[static_cast<std::size_t>(i)];
                                         w.NetJpeg = i % 2 == 1 ? 1 : 0;
                                     }
                                 }};
    if (!SaveFourWindows(folder, setUp)) {
        std::fprintf(stderr, "configuration 1 could not be written to %s\n", argv[1]);
        return 1;
    }
    std::printf("Stored configuration 1 (four camera windows) in %s\n", argv[1]);
    return 0;
}
