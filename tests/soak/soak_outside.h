// What the soak reads from the outside of a station process: its archive (with the archive
// reader), its resident size, its work log and its screenshots.
#pragma once

#include "soak_plan.h"

#include "network_stations.h"

#include "archive/archive_files.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace soak {

using Clock = std::chrono::steady_clock;

// The archive of a station's program folder, read back with the archive reader: every frame's
// record, whether its picture decoded.
struct Stored {
    archive::FrameRecord record;
    bool decoded = false;
};
std::vector<Stored> ReadArchive(const std::filesystem::path& program);

// Resident size of a process in KB, 0 when it is gone.
long ResidentKb(pid_t pid);

// Samples a reading at a steady pace on a thread of its own while it lives: (ms since `t0`,
// value), readings that give nothing skipped.
template <class T> class Sampler {
public:
    Sampler(std::function<std::optional<T>()> read, std::chrono::milliseconds every,
            Clock::time_point t0 = Clock::now())
        : thread_([this, read = std::move(read), every, t0] {
              while (!stop_) {
                  const std::optional<T> value = read();
                  if (value) {
                      std::lock_guard lock(mutex_);
                      samples_.emplace_back(
                          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0)
                              .count(),
                          *value);
                  }
                  std::this_thread::sleep_for(every);
              }
          }) {}
    ~Sampler() {
        stop_ = true;
        thread_.join();
    }
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;
    std::vector<std::pair<long long, T>> samples() {
        std::lock_guard lock(mutex_);
        return samples_;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<long long, T>> samples_;
    std::thread thread_; // last: starts once the members it uses are there
};

// A process's resident size once a second while it runs (KB).
class RssSampler : public Sampler<long> {
public:
    explicit RssSampler(pid_t pid);
};

// The host's local time, which the station stamps its archive frames with, a few times a
// second. The host may step its clock meanwhile (time synchronisation), so a moment of the run
// is read as the local time of the sample before it plus the time run since.
class LocalClockTrack : public Sampler<double> {
public:
    explicit LocalClockTrack(Clock::time_point t0);
};
// The local time `ms` into the run (`fallback` before the first sample).
double LocalAt(const std::vector<std::pair<long long, double>>& samples, long long ms,
               double fallback);
// The largest step of the host's clock between two samples, in ms (0 for a clock that kept pace).
long long LargestClockStepMs(const std::vector<std::pair<long long, double>>& samples);

// The work log `text` of the station in `program` holds one start and one stop line, the stop
// last.
bool WorkLogOfRun(const std::filesystem::path& program, const std::string& text);

// A station's screenshot "<name>-<i>.png" of the plan's shot i, if it was taken.
struct ShotSeen {
    Shot when;
    station::nettest::Shot shot;
    bool taken = false;
};
std::vector<ShotSeen> ReadShots(const std::filesystem::path& dir, const std::string& name,
                                const std::vector<Shot>& shots);

// Shots a and b show `want` (0: no signal) in every window and the live windows changed.
bool LivePair(const ShotSeen& a, const ShotSeen& b, const std::vector<int>& want);
// Of the group of kShotsInGroup shots from `i`, two in a row are a live pair.
bool LiveGroup(const std::vector<ShotSeen>& shots, std::size_t i, const std::vector<int>& want);
// The cameras read from a shot, from the shots of a group.
std::string Cameras(const ShotSeen& s);
std::string GroupCameras(const std::vector<ShotSeen>& shots, std::size_t i);

} // namespace soak
