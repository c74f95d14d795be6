// The soak: the real station `tolm` as a process (the main station) and a peer station showing
// its cameras over a link, both started one minute before a tick wrap (2^31, then 2^32) and run
// across it on the free-running virtual board, under the machine's scheduled scenes and faults
// (soak_plan.h). The main station's archive lies on a small disk that the test fills from the
// outside in cycle 1 and frees again (soak_disk.h). Afterwards everything is checked from the
// outside: the stations' screenshots, the machine's record log, the archive read back with the
// archive reader, the work log and the resident size sampled while it ran. Each run prints its
// figures as "soak: <name> <value>" and the test ends with "N passed, M failed". TOLM_SOAK_S
// (seconds, default 240) sets the whole run's length, shared by the two wraps.
#include "soak_disk.h"
#include "soak_outside.h"
#include "soak_plan.h"
#include "soak_records.h"

#include "network_stations.h"
#include "station_process.h"

#include "archive/archive_context.h"

#include "file_text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace soak {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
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
    const std::uint64_t disk_bytes = DiskBytes(FolderBytes(a.program), plan.cycles);
    // Left by the filler: less than the free-space rule's margin, room for the work log.
    constexpr std::uint64_t kFillRoom = 1'000'000;
    DiskFiller filler(a.program, disk_bytes);
    FillSeen fill;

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
    std::vector<std::pair<long long, double>> local_clock;
    const double local_start = archive::host_local_time();
    {
        const Clock::time_point t0 = Clock::now();
        LocalClockTrack clock_track(t0);
        const auto at = [&](std::uint32_t ms) {
            std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms));
        };
        std::vector<std::string> main_env = with_tick(shot_env("a", plan.shots), plan.start);
        for (std::string& e : DiskEnvironment(a.program, disk_bytes)) {
            main_env.push_back(std::move(e));
        }
        station::test::StationProcess main_station(a.program, a.root, temp / "a-err.txt",
                                                   int(plan.run_ms() + 1000), main_env);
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
        // The archive's disk filled, looked at once a frame being written then is done, and
        // again just before it is freed.
        at(kCycleMs + kFillAt);
        fill.filled = filler.Fill(kFillRoom);
        fill.fill_time = archive::host_local_time();
        at(kCycleMs + kFillAt + 2000);
        fill.at_fill = ReadArchive(a.program);
        at(kCycleMs + kFreeAt);
        fill.at_free = ReadArchive(a.program);
        fill.freed = filler.Free();
        fill.free_time = archive::host_local_time();
        main_exit = main_station.wait(std::chrono::milliseconds(plan.run_ms()) + 120s);
        peer2_exit = peer->wait(60s);
        rss = sampler.samples();
        local_clock = clock_track.samples();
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
        const long long at = Rel(plan, alarm.tick);
        const double from =
            LocalAt(local_clock, at, local_start + double(at) / 86400000.0) - 3.0 / 86400;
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

    // The archive's disk: filled and freed; what was stored before is all there; nothing was
    // stored while it was full, though the sensor alarm lasted (its relay on) from before the
    // free; its frames after the free show that recording went on.
    Check(label + " archive disk filled and freed", fill.filled && fill.freed,
          std::to_string(FolderBytes(a.program)) + " of " + std::to_string(disk_bytes));
    const std::string lost = LostFrames(fill.at_fill, stored);
    Check(label + " no frame stored before the disk filled is lost",
          !fill.at_fill.empty() && lost.empty(), lost);
    const double settled = fill.fill_time + 2.0 / 86400;
    const auto stored_between = [&](double from, double to, int camera) {
        return std::count_if(stored.begin(), stored.end(), [&](const Stored& s) {
            return s.record.time >= from && s.record.time < to &&
                   (camera == 0 || s.record.camera == camera);
        });
    };
    const long long while_full = (long long)fill.at_free.size() - (long long)fill.at_fill.size();
    Check(label + " no frame stored while the disk was full",
          while_full == 0 && stored_between(settled, fill.free_time, 0) == 0,
          std::to_string(while_full) + " frames");
    // (Pulses are in ms since the start.)
    const std::uint32_t fill_ms = kCycleMs + kFillAt;
    const std::uint32_t free_ms = kCycleMs + kFreeAt;
    std::string sensor_pulses_seen;
    const bool alarm_while_full = std::any_of(sensor.begin(), sensor.end(), [&](const Pulse& p) {
        sensor_pulses_seen += "+" + std::to_string(p.on) + "..+" + std::to_string(p.off) + " ";
        return p.on >= fill_ms && p.on + 2000 <= free_ms && (p.off == 0 || p.off >= free_ms);
    });
    Check(label + " the sensor alarm lasted while the disk was full", alarm_while_full,
          sensor_pulses_seen);
    const long long after_free = stored_between(fill.free_time, 1e9, 7);
    Check(label + " recording goes on once the disk is freed", after_free > 0);

    // The work log: the station's start and, after the wrap, its stop, once each. A run across
    // midnight writes two day files (YYYYMMDD.rpt), read in the order of their days.
    std::vector<fs::path> day_files;
    for (const auto& entry : fs::directory_iterator(a.program)) {
        if (entry.path().extension() == ".rpt") {
            day_files.push_back(entry.path());
        }
    }
    std::sort(day_files.begin(), day_files.end());
    std::string log_text;
    for (const auto& file : day_files) {
        log_text += ReadText(file);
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
    Figure(label + " archive_disk_bytes", (long long)disk_bytes);
    Figure(label + " disk_fills", fill.filled ? 1 : 0);
    Figure(label + " archive_frames_before_fill", (long long)fill.at_fill.size());
    Figure(label + " archive_frames_while_full", while_full);
    Figure(label + " archive_frames_after_free", after_free);
    Figure(label + " reconnects", reconnected ? 1 : 0);
    Figure(label + " faults_survived",
           main_exit == 0 ? (long long)scheduled + (fill.filled && fill.freed ? 1 : 0) : 0);
    Figure(label + " rss_start_kb", rss_start);
    Figure(label + " rss_end_kb", rss_end);
    Figure(label + " work_log_lines", (long long)log_lines);
    Figure(label + " host_clock_step_ms", LargestClockStepMs(local_clock));
}

INSTANTIATE_TEST_SUITE_P(Wraps, Soak, ::testing::Values(0x80000000u, 0u),
                         [](const auto& info) { return info.param == 0 ? "At2To32" : "At2To31"; });

} // namespace
} // namespace soak
