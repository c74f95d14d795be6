// The small disk of platform/small_disk.h as the file calls use it.
#pragma once

#include "win32/types.h"

#include "win32/errors.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace platform::small_disk {

// Whether a small disk is set (cheap; the environment is read once).
bool active();
// Whether `path` (a host path, absolute or relative to the current folder) lies on the small
// disk; false without one.
bool holds(const std::filesystem::path& path);

struct Space {
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};
// The small disk's space when `path` lies on it.
std::optional<Space> space_of(const std::filesystem::path& path);

// Serialises this process's growing changes on the disk, so two cannot both take its last room.
std::unique_lock<std::mutex> lock();
// Whether `growth` more bytes fit on the disk now; call with the lock held.
bool room_for(std::uint64_t growth);

// Runs `change` (a file call that makes files on the disk grow by `growth()` bytes, asked
// under the lock) when `on_disk` and the bytes fit, or without any check when not `on_disk`;
// ERROR_DISK_FULL without running it otherwise.
template <class Growth, class Change> DWORD grow(bool on_disk, Growth growth, Change change) {
    if (!on_disk) {
        return change();
    }
    const auto held = lock();
    if (!room_for(growth())) {
        return ERROR_DISK_FULL;
    }
    return change();
}

} // namespace platform::small_disk
