// The soak: the real station `tolm` as a process (the main station) and a peer station showing
// its cameras over a link, both started one minute before a tick wrap (2^31, then 2^32) and run
// across it on the free-running virtual board, under the machine's scheduled scenes and faults
// (soak_plan.h). Afterwards everything is checked from the outside: the stations' screenshots,
// the machine's record log, the archive read back with the archive reader, the work log and
// the resident size sampled while it ran. Each run prints its figures as "soak: <name> <value>"
// and the test ends with "N passed, M failed". TOLM_SOAK_S (seconds, default 240) sets the whole
// run's length, shared by the two wraps.
#include "soak_plan.h"

#include "network_stations.h"
#include "station_process.h"

#include "archive/archive_context.h"
#include "archive/archive_reader.h"
#include "base/base_state.h"
#include "base/language.h"
#include "base/language_lines.h"
#include "base/program_dir.h"
#include "camera/station_archive.h"
#include "settings/settings_files.h"

#include "file_text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace soak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using station::nettest::ReadShot;
using tolm_test::ReadText;

int g_passed = 0;
int g_failed = 0;

// One named check: counted, printed, and a test failure when it fails.
void Check(const std::string& name, bool ok, const std::string& detail = "") {
    (ok ? g_passed : g_failed)++;
    std::printf("check %s: %s%s%s\n", name.c_str(), ok ? "ok" : "FAILED",
                ok || detail.empty() ? "" : ": ", ok ? "" : detail.c_str());
    std::fflush(stdout);
    EXPECT_TRUE(ok) << name << " " << detail;
}

void Figure(const std::string& name, long long value) {
    std::printf("soak: %s %lld\n", name.c_str(), value);
    std::fflush(stdout);
}

class Tally : public ::testing::Environment {
public:
    void TearDown() override { std::printf("%d passed, %d failed\n", g_passed, g_failed); }
};
const auto* const kTally = ::testing::AddGlobalTestEnvironment(new Tally);

int SoakSeconds() {
    const char* text = std::getenv("TOLM_SOAK_S");
    const int s = text != nullptr ? std::atoi(text) : 0;
    return s > 0 ? s : 240;
}

// The machine's record log.
struct Status {
    std::uint32_t tick = 0;
    std::vector<std::uint64_t> fields;
    std::vector<std::uint64_t> captured;
    std::vector<unsigned> resets;
    std::size_t faults = 0;
};
struct Records {
    std::vector<Status> status;
    std::vector<std::pair<std::uint32_t, unsigned>> relays; // tick, byte of board 1
    std::vector<std::pair<std::uint32_t, int>> monitor;     // tick, input on board 1's monitor 1
    std::vector<std::uint32_t> tones;                       // start ticks of the speaker's tones
    std::vector<std::string> done;
    std::vector<std::string> faults;
};

Records ReadRecords(const fs::path& file) {
    Records r;
    std::istringstream lines(ReadText(file));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word, what;
        std::uint32_t tick = 0;
        words >> word >> tick >> what;
        if (what == "fields") {
            Status s;
            s.tick = tick;
            std::string w;
            std::vector<long long>* into = nullptr;
            std::vector<long long> fields, captured, resets;
            while (words >> w) {
                if (w == "captured") {
                    into = &captured;
                } else if (w == "resets") {
                    into = &resets;
                } else if (w == "faults") {
                    words >> s.faults;
                } else {
                    (into != nullptr ? *into : fields).push_back(std::atoll(w.c_str()));
                }
            }
            s.fields.assign(fields.begin(), fields.end());
            s.captured.assign(captured.begin(), captured.end());
            s.resets.assign(resets.begin(), resets.end());
            r.status.push_back(s);
        } else if (what == "relays") {
            std::string board_word, byte_word, byte;
            int board = 0;
            words >> board_word >> board >> byte_word >> byte;
            if (board == 1) {
                r.relays.emplace_back(tick, unsigned(std::strtoul(byte.c_str(), nullptr, 16)));
            }
        } else if (what == "monitors") {
            std::string board_word;
            int board = 0, input = 0;
            words >> board_word >> board >> input;
            if (board == 1) {
                r.monitor.emplace_back(tick, input);
            }
        } else if (what == "tone") {
            std::string from_word;
            std::uint32_t start = 0;
            words >> from_word >> start;
            r.tones.push_back(start);
        } else if (what == "done") {
            r.done.push_back(line);
        } else if (what == "fault") {
            r.faults.push_back(line);
        }
    }
    return r;
}

// Ticks relative to the plan's start, so comparisons hold across the wrap.
std::uint32_t Rel(const Plan& p, std::uint32_t tick) {
    return tick - p.start;
}

// The times relay `relay` of board 1 went on and off (relative ticks).
struct Pulse {
    std::uint32_t on = 0;
    std::uint32_t off = 0; // 0: still on at the end
};
std::vector<Pulse> Pulses(const Plan& p, const Records& r, int relay) {
    std::vector<Pulse> out;
    bool on = false;
    for (const auto& [tick, byte] : r.relays) {
        const bool energised = ((byte >> (relay - 1)) & 1u) == 0;
        if (energised && !on) {
            out.push_back({Rel(p, tick), 0});
        } else if (!energised && on) {
            out.back().off = Rel(p, tick);
        }
        on = energised;
    }
    return out;
}

// Every scheduled alarm raised its relay once, within `react` ms, released after `hold` ms
// and no later than `late` ms after the alarm ended; no other pulse.
std::string CheckPulses(const Plan& p, const std::vector<Alarm>& alarms,
                        const std::vector<Pulse>& pulses, std::uint32_t react, std::uint32_t hold,
                        std::uint32_t late) {
    std::ostringstream bad;
    std::vector<bool> used(pulses.size(), false);
    for (const Alarm& a : alarms) {
        const std::uint32_t at = Rel(p, a.tick);
        int n = 0;
        for (std::size_t i = 0; i < pulses.size(); ++i) {
            if (pulses[i].on >= at && pulses[i].on <= at + react) {
                ++n;
                used[i] = true;
                if (pulses[i].off == 0 || pulses[i].off < pulses[i].on + hold ||
                    pulses[i].off > at + a.ms + late) {
                    bad << "alarm at +" << at << ": on +" << pulses[i].on << " off +"
                        << pulses[i].off << "; ";
                }
            }
        }
        if (n != 1) {
            bad << "alarm at +" << at << ": " << n << " pulses; ";
        }
    }
    for (std::size_t i = 0; i < pulses.size(); ++i) {
        if (!used[i]) {
            bad << "unscheduled pulse on +" << pulses[i].on << "; ";
        }
    }
    return bad.str();
}

// The archive of a station's program folder, read back with the archive reader: every frame's
// record, whether its picture decoded.
struct Stored {
    archive::FrameRecord record;
    bool decoded = false;
};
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

// Resident size of a process in KB, 0 when it is gone.
long ResidentKb(pid_t pid) {
    std::istringstream lines(ReadText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

// Samples a process's resident size once a second while it runs.
class RssSampler {
public:
    explicit RssSampler(pid_t pid)
        : thread_([this, pid] {
              const Clock::time_point t0 = Clock::now();
              while (!stop_) {
                  const long kb = ResidentKb(pid);
                  if (kb > 0) {
                      std::lock_guard lock(mutex_);
                      samples_.emplace_back(
                          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0)
                              .count(),
                          kb);
                  }
                  std::this_thread::sleep_for(1s);
              }
          }) {}
    ~RssSampler() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::pair<long long, long>> samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<long long, long>> samples_;
    std::thread thread_;
};

// The work log holds one start and one stop line of the station, the stop last.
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
    return !started.empty() && !stopped.empty() && count(started) == 1 && count(stopped) == 1 &&
           lines.back().find(stopped) != std::string::npos;
}

struct ShotSeen {
    Shot when;
    station::nettest::Shot shot;
    bool taken = false;
};

std::vector<ShotSeen> ReadShots(const fs::path& dir, const std::string& name,
                                const std::vector<Shot>& shots) {
    std::vector<ShotSeen> out;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const std::string n = name + "-" + std::to_string(i + 1);
        ShotSeen s{shots[i], {}, fs::exists(dir / (n + ".png"))};
        if (s.taken) {
            s.shot = ReadShot(dir / (n + ".png"), dir / (n + ".txt"));
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Shots i and i + 1 show `want` (0: no signal) in every window and the live windows changed.
bool LivePair(const ShotSeen& a, const ShotSeen& b, const std::vector<int>& want) {
    if (!a.taken || !b.taken || a.shot.cameras != want || b.shot.cameras != want) {
        return false;
    }
    for (std::size_t w = 0; w < want.size(); ++w) {
        if (want[w] != 0 && a.shot.panels[w] == b.shot.panels[w]) {
            return false;
        }
    }
    return true;
}

std::string Cameras(const ShotSeen& s) {
    std::string out = s.taken ? "" : "none";
    for (const int c : s.shot.cameras) {
        out += std::to_string(c) + " ";
    }
    return out;
}

// Of the group of shots from `i`, two in a row show `want` (0: no signal) in every window and
// the live windows changed between them.
bool LiveGroup(const std::vector<ShotSeen>& shots, std::size_t i, const std::vector<int>& want) {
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
        out += (out.empty() ? "" : "/ ") + Cameras(shots[k]);
    }
    return out;
}

class Soak : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Soak, TheStationKeepsWorkingAcrossTheWrapAndThroughTheFaults) {
    const std::uint32_t wrap = GetParam();
    const std::string label = wrap == 0 ? "2^32" : "2^31";
    const int cycles = std::max(2, SoakSeconds() / 2 / int(kCycleMs / 1000));
    const Plan plan = MakePlan(wrap, cycles);
    std::printf("soak: wrap %s from tick %u, %d cycles\n", label.c_str(), plan.start, cycles);

    const tolm_test::TempDir temp("tolm-soak");
    const std::vector<int> ports = station::nettest::FreePorts(2);
    ASSERT_EQ(ports.size(), 2u);
    const station::nettest::Station a =
        station::nettest::Prepare(temp / "a", "", ports[0], {ports[1]});
    // After the installation, so only the station's machine runs the schedule and records.
    std::ofstream(a.root / "machine.ini") << plan.machine_ini;
    const station::nettest::Station b =
        station::nettest::Prepare(temp / "b", " --remote 1", ports[1], {ports[0]});
    ASSERT_FALSE(HasFailure());
    const std::string configure = std::string(TOLM_SOAK_CONFIGURATION) + " " + a.program.string() +
                                  " > " + (temp / "conf.log").string() + " 2>&1";
    ASSERT_EQ(std::system(configure.c_str()), 0) << ReadText(temp / "conf.log");

    // The peer is killed ten seconds before the wrap and started again two seconds after it,
    // at the tick the main station has then; it shows the main station's cameras.
    const std::uint32_t kill_ms = kCycleMs - 10000;
    const std::uint32_t restart_ms = kCycleMs + 2000;
    const std::vector<Shot> peer_shots{{12000, 0, 12000}, {13000, 0, 13000}, {14000, 0, 14000}};
    // The restarted peer: 12 s and 30 s into cycle 1 (camera 10 is unplugged from 21 s to 27 s,
    // the bus gets stuck at 36 s).
    const std::vector<Shot> peer2_shots{{10000, 1, 10000}, {11000, 1, 11000}, {12000, 1, 12000},
                                        {28000, 1, 28000}, {29000, 1, 29000}, {30000, 1, 30000}};
    const auto shot_env = [&](const std::string& name, const std::vector<Shot>& shots) {
        return std::vector<std::string>{"TOLM_SCREENSHOT=" + (temp / (name + ".png")).string(),
                                        "TOLM_SCREENSHOT_WINDOWS=" +
                                            (temp / (name + ".txt")).string(),
                                        "TOLM_SCREENSHOT_MS=" + ShotTimes(shots)};
    };
    const auto with_tick = [](std::vector<std::string> env, std::uint32_t tick) {
        env.push_back("TOLM_TICK_START=" + std::to_string(tick));
        return env;
    };
    int main_exit = -2;
    int peer2_exit = -2;
    std::vector<std::pair<long long, long>> rss;
    const double local_start = archive::host_local_time();
    {
        const Clock::time_point t0 = Clock::now();
        const auto at = [&](std::uint32_t ms) {
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms));
        };
        station::test::StationProcess main_station(
            a.program, a.root, temp / "a-err.txt", int(plan.run_ms() + 1000),
            with_tick(shot_env("a", plan.shots), plan.start));
        auto peer = std::make_unique<station::test::StationProcess>(
            b.program, b.root, temp / "b-err.txt", 0,
            with_tick(shot_env("b", peer_shots), plan.start));
        ASSERT_TRUE(main_station.started());
        ASSERT_TRUE(peer->started());
        RssSampler sampler(main_station.pid());
        at(kill_ms);
        Check(label + " peer running until killed", peer->running(), ReadText(temp / "b-err.txt"));
        peer->kill();
        at(restart_ms);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        peer = std::make_unique<station::test::StationProcess>(
            b.program, b.root, temp / "b2-err.txt", int(plan.run_ms() - restart_ms),
            with_tick(shot_env("b2", peer2_shots), plan.start + std::uint32_t(elapsed)));
        main_exit = main_station.wait(std::chrono::milliseconds(plan.run_ms()) + 120s);
        peer2_exit = peer->wait(60s);
        rss = sampler.samples();
    }
    const std::string main_log = ReadText(temp / "a-err.txt");

    // The processes.
    Check(label + " main station ended normally", main_exit == 0,
          "exit " + std::to_string(main_exit) + "\n" + main_log);
    Check(label + " restarted peer ended normally", peer2_exit == 0,
          "exit " + std::to_string(peer2_exit) + "\n" + ReadText(temp / "b2-err.txt"));

    // Pictures on every chip before and after the wrap; the unplugged camera's window without
    // a signal and back.
    const std::vector<ShotSeen> shots = ReadShots(temp.path(), "a", plan.shots);
    const std::vector<int> all{3, 7, 10, 16};
    const std::vector<int> unplugged{3, 7, 0, 16};
    int live_cycles = 0;
    for (int c = 0; c < plan.cycles; ++c) {
        const std::size_t i = std::size_t(c) * 3 * kShotsInGroup;
        const std::size_t unplugged_at = i + kShotsInGroup;
        const std::size_t back_at = i + 2 * kShotsInGroup;
        const std::string when = label + " cycle " + std::to_string(c) +
                                 (c == 0 ? " (before the wrap)" : " (after the wrap)");
        const bool live = LiveGroup(shots, i, all);
        live_cycles += live ? 1 : 0;
        Check(when + " pictures on every chip", live, GroupCameras(shots, i));
        Check(when + " unplugged camera without signal", LiveGroup(shots, unplugged_at, unplugged),
              GroupCameras(shots, unplugged_at));
        Check(when + " unplugged camera back", LiveGroup(shots, back_at, all),
              GroupCameras(shots, back_at));
    }

    // From the machine's side: the DMA took fields on every chip in every cycle, at least a
    // quarter of the fields started (a station that stops capturing at a wrap takes none).
    const Records records = ReadRecords(a.root / "records.txt");
    const auto status_at = [&](std::uint32_t tick) {
        const Status* found = nullptr;
        for (const Status& s : records.status) {
            if (Rel(plan, s.tick) <= Rel(plan, tick) && s.captured.size() == 4) {
                found = &s;
            }
        }
        return found;
    };
    for (int c = 0; c < plan.cycles; ++c) {
        const Status* from = status_at(plan.tick_at(c, 10000));
        const Status* to = status_at(plan.tick_at(c, kCycleMs - 2000));
        std::string detail;
        bool ok = from != nullptr && to != nullptr && from != to;
        for (std::size_t k = 0; ok && k < 4; ++k) {
            const std::uint64_t captured = to->captured[k] - from->captured[k];
            const std::uint64_t started = to->fields[k] - from->fields[k];
            ok = captured * 4 >= started;
            detail += std::to_string(captured) + "/" + std::to_string(started) + " ";
        }
        Check(label + " cycle " + std::to_string(c) + " fields captured on every chip", ok, detail);
    }

    // The link: the peer shows the main station's cameras, and again once restarted.
    const std::vector<ShotSeen> peer_seen = ReadShots(temp.path(), "b", peer_shots);
    const std::vector<ShotSeen> peer2_seen = ReadShots(temp.path(), "b2", peer2_shots);
    Check(label + " peer shows the main station's cameras", LiveGroup(peer_seen, 0, all),
          GroupCameras(peer_seen, 0));
    const bool reconnected =
        LiveGroup(peer2_seen, 0, all) && LiveGroup(peer2_seen, kShotsInGroup, all);
    Check(label + " restarted peer reconnects within 10 s and keeps the pictures", reconnected,
          GroupCameras(peer2_seen, 0) + " // " + GroupCameras(peer2_seen, kShotsInGroup));

    // The machine's records: every alarm's relay once, released after its hold; the bus reset
    // after each stuck bus; no fault of the software against the hardware.
    const std::vector<Pulse> motion = Pulses(plan, records, 3);
    const std::vector<Pulse> sensor = Pulses(plan, records, 4);
    const std::string motion_pulses = CheckPulses(plan, plan.motion, motion, 3000, 4900, 8000);
    Check(label + " motion alarms: relay 3 once each, held 5 s", motion_pulses.empty(),
          motion_pulses);
    const std::string sensor_pulses = CheckPulses(plan, plan.sensor, sensor, 2000, 0, 2000);
    Check(label + " sensor alarms: relay 4 once each, released with the input",
          sensor_pulses.empty(), sensor_pulses);
    // The alarm monitor shows each alarm's camera while the alarm lasts (or a little after:
    // the sensor alarm's switch waits for the bus reset).
    const auto monitor_shows = [&](int camera, const Alarm& alarm) {
        const std::uint32_t from = Rel(plan, alarm.tick);
        const std::uint32_t to = from + alarm.ms + 3000;
        int shown = 0;
        for (const auto& [tick, input] : records.monitor) {
            const std::uint32_t t = Rel(plan, tick);
            if (t <= from) {
                shown = input;
            } else if (t <= to && input == camera) {
                shown = input;
            }
        }
        return shown == camera;
    };
    std::string monitor_missing;
    for (const Alarm& m : plan.motion) {
        monitor_missing +=
            monitor_shows(3, m) ? "" : "motion +" + std::to_string(Rel(plan, m.tick)) + " ";
    }
    for (const Alarm& s : plan.sensor) {
        monitor_missing +=
            monitor_shows(7, s) ? "" : "sensor +" + std::to_string(Rel(plan, s.tick)) + " ";
    }
    Check(label + " the alarm monitor shows every alarm's camera", monitor_missing.empty(),
          monitor_missing);
    // The speaker sounds for every motion alarm (window 1's sound).
    std::string silent;
    for (const Alarm& m : plan.motion) {
        const std::uint32_t from = Rel(plan, m.tick);
        const bool sounded = std::any_of(records.tones.begin(), records.tones.end(), [&](auto t) {
            return Rel(plan, t) >= from && Rel(plan, t) <= from + m.ms + 3000;
        });
        silent += sounded ? "" : "motion +" + std::to_string(from) + " ";
    }
    Check(label + " the speaker sounds for every motion alarm", silent.empty(), silent);
    unsigned resets_seen = 0;
    std::string reset_detail;
    for (const std::uint32_t stuck : plan.stuck) {
        unsigned before = 0, after = 0;
        for (const Status& s : records.status) {
            if (s.resets.empty()) {
                continue;
            }
            if (Rel(plan, s.tick) <= Rel(plan, stuck)) {
                before = s.resets[0];
            } else if (Rel(plan, s.tick) <= Rel(plan, stuck) + kSensorMs + 3000) {
                after = s.resets[0];
            }
        }
        resets_seen += after > before ? 1 : 0;
        reset_detail += std::to_string(before) + "->" + std::to_string(after) + " ";
    }
    Check(label + " every stuck bus reset while the alarm lasts", resets_seen == plan.stuck.size(),
          reset_detail);
    // The injected error bits are recorded as faults too; anything else is the software's.
    std::string faults;
    for (const std::string& f : records.faults) {
        faults += f.find("injected error") == std::string::npos ? f + "\n" : "";
    }
    Check(label + " no machine fault", !records.status.empty() && faults.empty(), faults);
    std::size_t scheduled = 0;
    for (const std::string& d : records.done) {
        scheduled += d.find("done sensor") == std::string::npos ? 1 : 0;
    }
    Check(label + " every scheduled fault injected", scheduled == std::size_t(plan.cycles) * 4,
          std::to_string(scheduled));

    // The archive: alarm frames of both windows in every alarm's time, each one decoding.
    const std::vector<Stored> stored = ReadArchive(a.program);
    std::size_t undecoded = 0;
    for (const Stored& s : stored) {
        undecoded += s.decoded ? 0 : 1;
    }
    const auto frames_in = [&](int camera, const Alarm& alarm) {
        const double from = local_start + Rel(plan, alarm.tick) / 86400000.0 - 3.0 / 86400;
        const double to = from + (alarm.ms + 8000) / 86400000.0;
        int n = 0;
        for (const Stored& s : stored) {
            n += s.record.camera == camera && s.record.time >= from && s.record.time <= to ? 1 : 0;
        }
        return n;
    };
    std::string missing;
    for (const Alarm& m : plan.motion) {
        missing += frames_in(3, m) == 0 ? "motion +" + std::to_string(Rel(plan, m.tick)) + " " : "";
    }
    for (const Alarm& s : plan.sensor) {
        missing += frames_in(7, s) == 0 ? "sensor +" + std::to_string(Rel(plan, s.tick)) + " " : "";
    }
    Check(label + " every alarm's frames in the archive", !stored.empty() && missing.empty(),
          missing);
    Check(label + " every stored frame decodes", undecoded == 0, std::to_string(undecoded));

    // The work log: the station's start and, after the wrap, its stop, once each.
    std::string log_text;
    for (const auto& entry : fs::directory_iterator(a.program)) {
        if (entry.path().extension() == ".rpt") {
            log_text += ReadText(entry.path());
        }
    }
    const std::size_t log_lines = std::size_t(std::count(log_text.begin(), log_text.end(), '\n'));
    Check(label + " work log: started and stopped once", WorkLogOfRun(a.program, log_text),
          log_text);

    // Resident size: flat from the first live pictures to the end.
    long rss_start = 0, rss_end = 0, rss_peak = 0;
    for (const auto& [ms, kb] : rss) {
        if (rss_start == 0 && ms >= kLiveShot) {
            rss_start = kb;
        }
        if (rss_start != 0) {
            rss_peak = std::max(rss_peak, kb);
            rss_end = kb;
        }
    }
    Check(label + " resident size flat",
          rss_start > 0 && rss_peak <= rss_start + rss_start / 4 + 32768,
          std::to_string(rss_start) + " -> " + std::to_string(rss_end) + " KB, peak " +
              std::to_string(rss_peak));

    // Figures.
    if (!records.status.empty()) {
        const Status& first = records.status.front();
        const Status& last = records.status.back();
        for (std::size_t k = 0; k < last.captured.size() && k < first.captured.size(); ++k) {
            Figure(label + " fields_captured_chip" + std::to_string(k + 1),
                   (long long)(last.captured[k] - first.captured[k]));
        }
        Figure(label + " bus_resets", last.resets.empty() ? 0 : last.resets[0]);
    }
    Figure(label + " live_cycles", live_cycles);
    Figure(label + " alarms_motion", (long long)motion.size());
    Figure(label + " alarms_sensor", (long long)sensor.size());
    Figure(label + " tones", (long long)records.tones.size());
    Figure(label + " archive_frames", (long long)stored.size());
    Figure(label + " reconnects", reconnected ? 1 : 0);
    Figure(label + " faults_survived", main_exit == 0 ? (long long)scheduled : 0);
    Figure(label + " rss_start_kb", rss_start);
    Figure(label + " rss_end_kb", rss_end);
    Figure(label + " work_log_lines", (long long)log_lines);
}

INSTANTIATE_TEST_SUITE_P(Wraps, Soak, ::testing::Values(0x80000000u, 0u),
                         [](const auto& info) { return info.param == 0 ? "At2To32" : "At2To31"; });

} // namespace
} // namespace soak
