// A folder made a full disk for one scope: every write that would add bytes below it fails
// with ERROR_DISK_FULL (files opened from then on), as on a disk with no room left.
#pragma once

#include <platform/small_disk.h>

#include <filesystem>

namespace tolm_test {

class FullDisk {
public:
    explicit FullDisk(const std::filesystem::path& folder) {
        platform::set_small_disk(folder, platform::small_disk_bytes_below(folder));
    }
    ~FullDisk() { platform::clear_small_disk(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

} // namespace tolm_test
