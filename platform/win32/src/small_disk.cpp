#include "small_disk.h"

#include "platform/paths.h"
#include "platform/small_disk.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace platform {
namespace small_disk {
namespace {

namespace fs = std::filesystem;

struct Disk {
    std::atomic<bool> on{false};
    std::mutex settings; // folder and bytes
    fs::path folder;     // absolute, symbolic links resolved
    std::uint64_t bytes = 0;
    std::mutex growth; // held across the check and the change of a growing file call
};

// `p` absolute with its symbolic links resolved, as far as that can be told.
fs::path canonical_form(const fs::path& p) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec);
    if (ec) {
        return p.lexically_normal();
    }
    fs::path out = fs::weakly_canonical(absolute, ec);
    return ec ? absolute.lexically_normal() : out;
}

// TOLM_DISK_BYTES (and TOLM_DISK_FOLDER) as the process found them.
void read_environment(Disk& d) {
    const char* text = std::getenv("TOLM_DISK_BYTES");
    if (text == nullptr || *text == '\0') {
        return;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long bytes = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || *text < '0' || *text > '9') {
        std::fprintf(stderr, "TOLM_DISK_BYTES=%s ignored: not a byte count\n", text);
        return;
    }
    const char* folder = std::getenv("TOLM_DISK_FOLDER");
    d.folder =
        canonical_form(folder != nullptr && *folder != '\0' ? fs::path(folder) : system_root());
    d.bytes = bytes;
    d.on = true;
}

Disk& disk() {
    static Disk d;
    static const bool read = (read_environment(d), true);
    (void)read;
    return d;
}

bool below(const fs::path& path, const fs::path& folder) {
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end()) {
            break; // a folder written with a trailing separator
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

} // namespace

bool active() {
    return disk().on.load(std::memory_order_acquire);
}

bool holds(const fs::path& path) {
    if (!active()) {
        return false;
    }
    Disk& d = disk();
    fs::path folder;
    {
        std::lock_guard lock(d.settings);
        folder = d.folder;
    }
    return !folder.empty() && below(canonical_form(path), folder);
}

std::optional<Space> space_of(const fs::path& path) {
    if (!holds(path)) {
        return std::nullopt;
    }
    Disk& d = disk();
    std::lock_guard lock(d.settings);
    const std::uint64_t used = small_disk_bytes_below(d.folder);
    return Space{d.bytes, used < d.bytes ? d.bytes - used : 0};
}

std::unique_lock<std::mutex> lock() {
    return std::unique_lock(disk().growth);
}

bool room_for(std::uint64_t growth) {
    if (growth == 0) {
        return true;
    }
    Disk& d = disk();
    std::lock_guard lock(d.settings);
    const std::uint64_t used = small_disk_bytes_below(d.folder);
    return used <= d.bytes && growth <= d.bytes - used;
}

} // namespace small_disk

void set_small_disk(const std::filesystem::path& folder, std::uint64_t bytes) {
    small_disk::Disk& d = small_disk::disk();
    std::lock_guard lock(d.settings);
    d.folder = small_disk::canonical_form(folder);
    d.bytes = bytes;
    d.on = true;
}

std::uint64_t small_disk_bytes_below(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            total += std::uint64_t(st.st_size);
        }
    }
    return total;
}

void clear_small_disk() {
    small_disk::Disk& d = small_disk::disk();
    std::lock_guard lock(d.settings);
    d.on = false;
}

} // namespace platform
