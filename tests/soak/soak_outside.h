// What the soak reads from the outside of a station process: its archive (with the archive
// reader), its resident size, its work log and its screenshots.
#pragma once

#include "soak_plan.h"

#include "network_stations.h"

#include "archive/archive_files.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace soak {

// The archive of a station's program folder, read back with the archive reader: every frame's
// record, whether its picture decoded.
struct Stored {
    archive::FrameRecord record;
    bool decoded = false;
};
std::vector<Stored> ReadArchive(const std::filesystem::path& program);

// Resident size of a process in KB, 0 when it is gone.
long ResidentKb(pid_t pid);

// Samples a process's resident size once a second while it runs: (ms since the start, KB).
class RssSampler {
public:
    explicit RssSampler(pid_t pid);
    ~RssSampler();
    RssSampler(const RssSampler&) = delete;
    RssSampler& operator=(const RssSampler&) = delete;
    std::vector<std::pair<long long, long>> samples();

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<long long, long>> samples_;
    std::thread thread_;
};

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
