#include "small_disk.h"

#include "platform/paths.h"
#include "platform/small_disk.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace small_disk {
namespace {

namespace fs = std::filesystem;

struct CloseDir {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirStream = std::unique_ptr<DIR, CloseDir>;

// The sizes of the regular files in `dir` and the folders below it, read from its start
// (symbolic links are not followed). The disk is counted about once a frame, so this works on
// descriptors and allocates nothing for the folder itself.
std::uint64_t bytes_in(DIR* dir) {
    std::uint64_t total = 0;
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue; // gone meanwhile
        }
        if (S_ISREG(st.st_mode)) {
            total += std::uint64_t(st.st_size);
        } else if (S_ISDIR(st.st_mode)) {
            const int fd =
                ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            DirStream sub(fd >= 0 ? ::fdopendir(fd) : nullptr);
            if (sub) {
                total += bytes_in(sub.get());
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    return total;
}

struct Disk {
    std::atomic<bool> on{false};
    std::mutex settings; // folder and bytes
    fs::path folder;     // absolute, symbolic links resolved
    std::uint64_t bytes = 0;
    DirStream dir;     // the folder, opened at its first count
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

// The bytes below the disk's folder now; call with `d.settings` held.
std::uint64_t used_bytes(Disk& d) {
    if (!d.dir) {
        d.dir.reset(::opendir(d.folder.c_str()));
    }
    return d.dir ? bytes_in(d.dir.get()) : 0;
}

std::optional<Space> space_of(const fs::path& path) {
    if (!holds(path)) {
        return std::nullopt;
    }
    Disk& d = disk();
    std::lock_guard lock(d.settings);
    const std::uint64_t used = used_bytes(d);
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
    const std::uint64_t used = used_bytes(d);
    return used <= d.bytes && growth <= d.bytes - used;
}

} // namespace small_disk

void set_small_disk(const std::filesystem::path& folder, std::uint64_t bytes) {
    small_disk::Disk& d = small_disk::disk();
    std::lock_guard lock(d.settings);
    d.folder = small_disk::canonical_form(folder);
    d.dir.reset();
    d.bytes = bytes;
    d.on = true;
}

std::uint64_t small_disk_bytes_below(const std::filesystem::path& folder) {
    const small_disk::DirStream dir(::opendir(folder.c_str()));
    return dir ? small_disk::bytes_in(dir.get()) : 0;
}

void clear_small_disk() {
    small_disk::Disk& d = small_disk::disk();
    std::lock_guard lock(d.settings);
    d.on = false;
    d.dir.reset();
}

} // namespace platform
