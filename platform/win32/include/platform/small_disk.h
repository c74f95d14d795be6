// A small disk, for tests and runs that fill a disk: the files below one folder share a fixed
// capacity. With TOLM_DISK_BYTES=<n> (decimal) in the environment, the folder TOLM_DISK_FOLDER
// (default: the system root) is a disk of n bytes: GetDiskFreeSpaceExA on a folder below it
// answers total n and free n minus the bytes of the files below it (never below 0), and a file
// call that would take those bytes past n fails with ERROR_DISK_FULL and changes nothing. A
// value that is no byte count is reported on stderr and ignored.
#pragma once

#include <cstdint>
#include <filesystem>

namespace platform {

// Makes `folder` a disk of `bytes` bytes for this process, in place of the environment's; it
// applies to files opened from now on.
void set_small_disk(const std::filesystem::path& folder, std::uint64_t bytes);
// No small disk in this process.
void clear_small_disk();
// The bytes a small disk at `folder` counts: the sizes of the regular files below it (symbolic
// links are not followed).
std::uint64_t small_disk_bytes_below(const std::filesystem::path& folder);

} // namespace platform
