// The main station's archive disk: the platform's small disk over its program folder
// (TOLM_DISK_BYTES), filled from the outside in cycle 1 and freed again, and what its archive
// must show of that.
#pragma once

#include "soak_outside.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soak {

// The bytes of the regular files below `folder`, as the small disk counts them.
std::uint64_t FolderBytes(const std::filesystem::path& folder);

// The capacity for a run of `cycles` cycles whose program folder holds `used` bytes at the
// start: every cycle's alarm frames fit with the archive's free-space rule (the default 10 %
// and its 2,000,000 bytes) still finding room.
std::uint64_t DiskBytes(std::uint64_t used, int cycles);

// The environment that makes `program` a small disk of `bytes`.
std::vector<std::string> DiskEnvironment(const std::filesystem::path& program, std::uint64_t bytes);

// A file that fills the small disk at `folder` of `capacity` bytes from the outside until
// `room` bytes are left. It is sparse (the small disk counts a file's size, not its blocks), so
// filling costs no writing. Deleted by Free() or at the end.
class DiskFiller {
public:
    DiskFiller(const std::filesystem::path& folder, std::uint64_t capacity);
    ~DiskFiller();
    DiskFiller(const DiskFiller&) = delete;
    DiskFiller& operator=(const DiskFiller&) = delete;
    // Whether the disk had more than `room` bytes left and now has `room`.
    bool Fill(std::uint64_t room);
    // Whether the file was there and is gone.
    bool Free();

private:
    std::filesystem::path file_;
    std::uint64_t capacity_;
};

// What the archive showed around the fill: its frames shortly after the disk filled and just
// before it was freed, and the local times of the fill and the free.
struct FillSeen {
    bool filled = false;
    bool freed = false;
    double fill_time = 0;
    double free_time = 0;
    std::vector<Stored> at_fill;
    std::vector<Stored> at_free;
};

// Empty when the frames of `before` are, in the same order and decoding, the first frames of
// `after` (a linear archive only ever adds frames after its last); else how many are not.
std::string LostFrames(const std::vector<Stored>& before, const std::vector<Stored>& after);

} // namespace soak
