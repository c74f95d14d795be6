/*
 * Reads a station's state from outside its process. ReadArchive loads the station's settings and
 * walks every frame with the linear or the cyclic reader, whichever they select; RssSampler and
 * LocalClockTrack sample on their own threads. LocalAt and LargestClockStepMs turn the clock
 * samples into local times and clock steps, and the remaining functions check the work log and the
 * screenshots.
 */
#include "soak_outside.h"

#include "archive/archive_context.h"
#include "archive/archive_reader.h"
#include "base/base_state.h"
#include "base/language.h"
#include "base/language_lines.h"
#include "base/program_dir.h"
#include "camera/station_archive.h"
#include "settings/settings_files.h"

#include "file_text.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace soak {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using station::nettest::ReadShot;
using tolm_test::ReadText;

std::vector<Stored> ReadArchive(const fs::path& program) {
    station::BaseState base;
    station::SetProgramDir(base, program.string());
    station::SettingsState settings;
    station::LoadBufIni(base, settings);
    archive::ArchiveState state;
    const station::StationArchive station_archive(base, settings, state);
    const archive::ArchiveContext ctx = station_archive.Context();
    archive::ArchFilters all;
    all.request.fill(true);
    all.alarm.fill(true);
    all.system.fill(true);
    std::vector<Stored> out;
    // Reads position by position until the reader returns anything but kFound; the 1,000,000 limit
    // bounds the loop.
    for (std::int64_t pos = 0; pos < 1000000; ++pos) {
        archive::Picture picture;
        Stored s;
        double percent = 0;
        const std::int32_t r =
            ctx.settings.cyclic
                ? archive::ArchReadCyclic(ctx, pos, all, &picture, &s.record, &percent)
                : archive::ArchReadLinear(ctx, pos, all, &picture, &s.record, &percent);
        if (r != archive::kFound) {
            break;
        }
        s.decoded = picture.width > 0 && picture.height > 0;
        out.push_back(s);
    }
    return out;
}

long ResidentKb(pid_t pid) {
    std::istringstream lines(ReadText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);) {
        // rfind at 0 tests the prefix; atol skips the spaces after "VmRSS:" and stops at " kB".
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

RssSampler::RssSampler(pid_t pid)
    : Sampler<long>(
          [pid]() -> std::optional<long> {
              const long kb = ResidentKb(pid);
              // A reading of 0, a gone process or a missing line, is not stored as a sample.
              return kb > 0 ? std::optional<long>(kb) : std::nullopt;
          },
          1s) {}

LocalClockTrack::LocalClockTrack(Clock::time_point t0)
    : Sampler<double>([]() -> std::optional<double> { return archive::host_local_time(); }, 250ms,
                      t0) {}

double LocalAt(const std::vector<std::pair<long long, double>>& samples, long long ms,
               double fallback) {
    const std::pair<long long, double>* before = nullptr;
    for (const auto& s : samples) {
        if (s.first > ms) {
            break;
        }
        before = &s;
    }
    // Local times are in days, so the elapsed ms are divided by 86,400,000: sample (1000, 0.5) at
    // ms 1500 gives 0.5 + 500 / 86,400,000.
    return before == nullptr ? fallback : before->second + double(ms - before->first) / 86400000.0;
}

long long LargestClockStepMs(const std::vector<std::pair<long long, double>>& samples) {
    long long largest = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // The local advance in ms minus the steady advance: 250 ms between samples while the local
        // clock moved 1250 ms gives a step of 1000.
        const double local_ms = (samples[i].second - samples[i - 1].second) * 86400000.0;
        const long long step =
            std::llabs(std::llround(local_ms) - (samples[i].first - samples[i - 1].first));
        largest = std::max(largest, step);
    }
    return largest;
}

bool WorkLogOfRun(const fs::path& program, const std::string& text) {
    station::BaseState base;
    base.LangList.LoadFromFile(program / station::kLanguageFileName);
    const std::string started = base.LangList[station::kLineStationStarted];
    const std::string stopped = base.LangList[station::kLineStationStopped];
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    const auto count = [&](const std::string& what) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(what) != std::string::npos;
        });
    };
    // Lines are matched by substring; both counts must be 1 before back() is reached, so empty
    // text returns false.
    return !started.empty() && !stopped.empty() && count(started) == 1 && count(stopped) == 1 &&
           lines.back().find(stopped) != std::string::npos;
}

std::vector<ShotSeen> ReadShots(const fs::path& dir, const std::string& name,
                                const std::vector<Shot>& shots) {
    std::vector<ShotSeen> out;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const std::string n = name + "-" + std::to_string(i + 1);
        // A missing PNG leaves `taken` false and the shot default; the TXT is read only beside an
        // existing PNG.
        ShotSeen s{shots[i], {}, fs::exists(dir / (n + ".png"))};
        if (s.taken) {
            s.shot = ReadShot(dir / (n + ".png"), dir / (n + ".txt"));
        }
        out.push_back(std::move(s));
    }
    return out;
}

bool LivePair(const ShotSeen& a, const ShotSeen& b, const std::vector<int>& want) {
    if (!a.taken || !b.taken || a.shot.cameras != want || b.shot.cameras != want) {
        return false;
    }
    for (std::size_t w = 0; w < want.size(); ++w) {
        // Windows wanted with 0 show no signal, so only the others must change between the two
        // shots.
        if (want[w] != 0 && a.shot.panels[w] == b.shot.panels[w]) {
            return false;
        }
    }
    return true;
}

std::string Cameras(const ShotSeen& s) {
    // An untaken shot starts with "none"; each camera read is followed by a space.
    std::string out = s.taken ? "" : "none";
    for (const int c : s.shot.cameras) {
        out += std::to_string(c) + " ";
    }
    return out;
}

bool LiveGroup(const std::vector<ShotSeen>& shots, std::size_t i, const std::vector<int>& want) {
    // Checks adjacent pairs inside the group, so a group of three from i tries (i, i+1) and (i+1,
    // i+2), stopping early at the end of `shots`.
    for (std::size_t k = i; k + 1 < i + kShotsInGroup && k + 1 < shots.size(); ++k) {
        if (LivePair(shots[k], shots[k + 1], want)) {
            return true;
        }
    }
    return false;
}

std::string GroupCameras(const std::vector<ShotSeen>& shots, std::size_t i) {
    std::string out;
    for (std::size_t k = i; k < i + kShotsInGroup && k < shots.size(); ++k) {
        // Each shot's cameras are joined to the previous ones by "/ ".
        out += (out.empty() ? "" : "/ ") + Cameras(shots[k]);
    }
    return out;
}

} // namespace soak
