// System folders and the path-level file calls: copy, delete, create folder, attributes.
#include "file_support.h"
#include "small_disk.h"
#include "win32_owners/unique_fd.h"

#include "platform/paths.h"
#include "win32/errors.h"
#include "win32/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the length without the terminator on success; with a null buffer or a size at most the
// length, returns the size needed including the terminator and writes nothing. "/sys" with size 4
// returns 5; with size 5 it copies and returns 4.
UINT copy_folder_name(const std::filesystem::path& folder, LPSTR buffer, UINT size) {
    const std::string text = folder.string();
    if (buffer == nullptr || size <= text.size()) {
        return UINT(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return UINT(text.size());
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Copies the whole of `from` into `to`; an errno value or 0.
int copy_data(int from, int to) {
    // A short write continues from the written offset until the chunk is done; EINTR retries the
    // same call.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return 0;
        }
        for (ssize_t off = 0; off < n;) {
            const ssize_t w = ::write(to, buffer + off, std::size_t(n - off));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            off += w;
        }
    }
}

// Writes the copy of the open file `in` (described by `src`) to `to`; an error code.
DWORD write_copy(int in, const std::filesystem::path& to, const struct stat& src,
                 bool fail_if_exists) {
    // With fail_if_exists, O_EXCL makes an existing target fail the open instead of being
    // overwritten; otherwise the target is truncated. Only the source's permission bits are
    // passed, and they apply only when the file is created.
    const int create = fail_if_exists ? (O_CREAT | O_EXCL) : (O_CREAT | O_TRUNC);
    win32_owners::UniqueFd out(
        ::open(to.c_str(), O_WRONLY | O_CLOEXEC | create, src.st_mode & 07777));
    if (!out.valid()) {
        return platform::win32_error_from_errno(errno, to);
    }
    const int err = copy_data(in, out.get());
    if (err != 0) {
        // The descriptor is closed before the partial target is unlinked.
        out.reset();
        ::unlink(to.c_str()); // no half-copied file stays behind
        return platform::win32_error_from_errno(err, to);
    }
    // The copy keeps the source's last-write time, as on Windows.
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    ::futimens(out.get(), times);
    // close() is checked because a deferred write error may surface only then; release() hands the
    // descriptor over so UniqueFd does not close it again.
    if (::close(out.release()) != 0) {
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

// The bytes a file of `size` adds where it replaces what `replaced` describes (when `exists`).
std::uint64_t added_bytes(off_t size, bool exists, const struct stat& replaced) {
    // Only a regular file being replaced frees its size: a 10-byte copy over a 4-byte file adds 6,
    // over a 20-byte file adds 0.
    const off_t gone = exists && S_ISREG(replaced.st_mode) ? replaced.st_size : 0;
    return size > gone ? std::uint64_t(size - gone) : 0;
}

} // namespace

extern "C" {

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
    return copy_folder_name(platform::system_directory(), buffer, size);
}

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    return copy_folder_name(platform::windows_directory(), buffer, size);
}

BOOL WINAPI CopyFileA(LPCSTR existing, LPCSTR new_name, BOOL fail_if_exists) {
    const auto from = platform::host_path(existing);
    const auto to = platform::host_path(new_name);
    // An empty mapped path counts as path not found.
    if (from.empty() || to.empty()) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    win32_owners::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat src {};
    if (!in.valid()) {
        return fail(platform::win32_error_from_errno(errno, from));
    }
    // A source that is a directory, or whose fstat fails, reports access denied.
    if (::fstat(in.get(), &src) != 0 || S_ISDIR(src.st_mode)) {
        return fail(ERROR_ACCESS_DENIED);
    }
    struct stat dst {};
    // stat follows symlinks, so a link to the source itself is also caught by the same-file check.
    const bool dst_exists = ::stat(to.c_str(), &dst) == 0;
    if (dst_exists) {
        if (S_ISDIR(dst.st_mode)) {
            return fail(ERROR_ACCESS_DENIED);
        }
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
            // Copying a file onto itself would truncate it before reading it.
            return fail(ERROR_SHARING_VIOLATION);
        }
        if (platform::is_loaded_image(to, dst)) {
            return fail(ERROR_SHARING_VIOLATION);
        }
    }
    // The added byte count and the copy are passed as callables, so small_disk::grow decides when
    // each runs.
    const DWORD error = platform::small_disk::grow(
        platform::small_disk::holds(to), [&] { return added_bytes(src.st_size, dst_exists, dst); },
        [&] { return write_copy(in.get(), to, src, fail_if_exists != FALSE); });
    return error == ERROR_SUCCESS ? TRUE : fail(error);
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
    const auto path = platform::host_path(name);
    if (path.empty()) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    if (::unlink(path.c_str()) != 0) {
        return fail(platform::win32_error_from_errno(errno, path));
    }
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security) {
    const auto path = platform::host_path(name);
    if (path.empty()) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    // An existing path of any kind fails as ERROR_ALREADY_EXISTS.
    if (::mkdir(path.c_str(), 0777) != 0) {
        const int err = errno;
        return fail(err == EEXIST ? DWORD(ERROR_ALREADY_EXISTS)
                                  : platform::win32_error_from_errno(err, path));
    }
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
    const auto path = platform::host_path(name);
    struct stat st {};
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (::stat(path.c_str(), &st) != 0) {
        SetLastError(platform::win32_error_from_errno(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    return platform::attributes_of(st);
}
}

namespace {

// Makes a rename in `folder` durable.
void sync_folder(const std::filesystem::path& folder) {
    // An empty folder means the current directory, for a path with no parent part; failures to
    // open or sync are ignored.
    win32_owners::UniqueFd dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::fsync(dir.get());
    }
}

} // namespace

extern "C" {

BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR new_name, DWORD flags) {
    const auto from = platform::host_path(existing);
    const auto to = platform::host_path(new_name);
    if (from.empty() || to.empty()) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    struct stat src {};
    // lstat makes a symlink move as itself, not as its target.
    if (::lstat(from.c_str(), &src) != 0) {
        return fail(platform::win32_error_from_errno(errno, from));
    }
    struct stat dst {};
    const bool dst_exists = ::lstat(to.c_str(), &dst) == 0;
    if (dst_exists) {
        // Same device and inode means both names are one file, such as two hard links; that is
        // allowed without MOVEFILE_REPLACE_EXISTING.
        const bool same = dst.st_dev == src.st_dev && dst.st_ino == src.st_ino;
        if (!same && (flags & MOVEFILE_REPLACE_EXISTING) == 0) {
            return fail(ERROR_ALREADY_EXISTS);
        }
        // Replacing a directory, or replacing anything with a directory, is refused.
        if (!same && (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode))) {
            return fail(ERROR_ACCESS_DENIED);
        }
        if (!same && platform::is_loaded_image(to, dst)) {
            return fail(ERROR_SHARING_VIOLATION);
        }
    }
    // A file moved onto the small disk from elsewhere needs its room there.
    const bool moves_in = S_ISREG(src.st_mode) && platform::small_disk::holds(to) &&
                          !platform::small_disk::holds(from);
    int err = 0;
    const DWORD room = platform::small_disk::grow(
        moves_in, [&] { return added_bytes(src.st_size, dst_exists, dst); },
        [&] {
            // rename's errno is kept in err while grow is told of success, so a failed rename is
            // handled below instead of as a room failure.
            err = ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
            return DWORD(ERROR_SUCCESS);
        });
    if (room != ERROR_SUCCESS) {
        return fail(room);
    }
    if (err != 0) {
        // Only a cross-device rename falls back to copy and delete; ENOTEMPTY maps to access
        // denied.
        if (err != EXDEV) {
            return fail(err == ENOTEMPTY ? DWORD(ERROR_ACCESS_DENIED)
                                         : platform::win32_error_from_errno(err, to));
        }
        if ((flags & MOVEFILE_COPY_ALLOWED) == 0 || S_ISDIR(src.st_mode)) {
            return fail(ERROR_NOT_SAME_DEVICE);
        }
        // CopyFileA works on the original names and always overwrites here; it sets its own last
        // error on failure.
        if (!CopyFileA(existing, new_name, FALSE)) {
            return FALSE;
        }
        if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
            win32_owners::UniqueFd copy(::open(to.c_str(), O_RDONLY | O_CLOEXEC));
            if (copy.valid()) {
                ::fsync(copy.get());
            }
        }
        // If the source cannot be unlinked, the copy stays at the target and FALSE is returned.
        if (::unlink(from.c_str()) != 0) {
            return fail(platform::win32_error_from_errno(errno, from));
        }
    }
    // Write-through also syncs the target folder and, when it differs, the source folder, so both
    // directory changes are durable.
    if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
        sync_folder(to.parent_path());
        if (from.parent_path() != to.parent_path()) {
            sync_folder(from.parent_path());
        }
    }
    return TRUE;
}
}
