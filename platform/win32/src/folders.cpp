// Folder calls: removing a folder, the current folder, the space on a file system.
#include "file_support.h"
#include "small_disk.h"

#include "platform/paths.h"
#include "win32/errors.h"
#include "win32/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// This sets the thread's last error and returns FALSE, the failure answer of the BOOL calls here.
BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

} // namespace

extern "C" {

BOOL WINAPI RemoveDirectoryA(LPCSTR name) {
    const auto path = platform::host_path(name);
    if (path.empty()) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    if (::rmdir(path.c_str()) != 0) {
        const int err = errno;
        if (err == ENOTDIR) {
            return fail(ERROR_DIRECTORY);
        }
        // POSIX lets rmdir report a non-empty folder as either ENOTEMPTY or EEXIST, so both map to
        // ERROR_DIR_NOT_EMPTY.
        if (err == ENOTEMPTY || err == EEXIST) {
            return fail(ERROR_DIR_NOT_EMPTY);
        }
        return fail(platform::win32_error_from_errno(err, path));
    }
    return TRUE;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::error_code ec;
    const std::string text = std::filesystem::current_path(ec).string();
    if (ec) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // The buffer needs room for the terminator too. Example: a 7-character folder with size 7
    // returns 8, the size to ask for, while size 8 copies it and returns 7, the length without the
    // terminator.
    if (buffer == nullptr || size <= text.size()) {
        return DWORD(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part) {
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string given(name);
    // Backslashes become slashes before parsing, so Windows-style relative names still join the
    // current folder.
    std::replace(given.begin(), given.end(), '\\', '/');
    std::filesystem::path full(given);
    if (!full.is_absolute()) {
        std::error_code ec;
        full = std::filesystem::current_path(ec) / full;
        if (ec) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    // lexically_normal removes . and .. parts without touching the disk. Example: a\..\b.txt in /w
    // gives /w/b.txt, and file_part points at b.txt.
    const std::string text = full.lexically_normal().string();
    if (buffer == nullptr || size <= text.size()) {
        return DWORD(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (file_part != nullptr) {
        // When no slash is found, rfind gives npos and adding one wraps it to 0. A text ending in
        // a slash leaves file_part null.
        const std::size_t last = text.rfind('/') + 1;
        *file_part = last < text.size() ? buffer + last : nullptr;
    }
    return DWORD(text.size());
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR name) {
    const auto path = platform::host_path(name);
    if (path.empty()) {
        return fail(ERROR_PATH_NOT_FOUND);
    }
    if (::chdir(path.c_str()) != 0) {
        const int err = errno;
        return fail(err == ENOTDIR ? DWORD(ERROR_DIRECTORY)
                                   : platform::win32_error_from_errno(err, path));
    }
    return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER free_to_caller,
                                PULARGE_INTEGER total, PULARGE_INTEGER total_free) {
    // A null or empty directory means the current folder.
    const auto path = directory == nullptr || *directory == '\0' ? std::filesystem::path(".")
                                                                 : platform::host_path(directory);
    struct statvfs fs {};
    // statvfs runs first even for the small disk, so a path that does not exist fails in both
    // cases.
    if (::statvfs(path.c_str(), &fs) != 0) {
        return fail(platform::win32_error_from_errno(errno, path));
    }
    // On the small disk its own figures replace the host's, and the caller's free space and the
    // total free space are the same value.
    if (const auto small = platform::small_disk::space_of(path)) {
        for (PULARGE_INTEGER free_bytes : {free_to_caller, total_free}) {
            if (free_bytes != nullptr) {
                free_bytes->QuadPart = small->free;
            }
        }
        if (total != nullptr) {
            total->QuadPart = small->total;
        }
        return TRUE;
    }
    // Block counts are multiplied by f_frsize, or by f_bsize when f_frsize is zero. f_bavail
    // leaves out blocks reserved for privileged use, which f_bfree includes.
    const ULONGLONG unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    if (free_to_caller != nullptr) {
        free_to_caller->QuadPart = ULONGLONG(fs.f_bavail) * unit;
    }
    if (total != nullptr) {
        total->QuadPart = ULONGLONG(fs.f_blocks) * unit;
    }
    if (total_free != nullptr) {
        total_free->QuadPart = ULONGLONG(fs.f_bfree) * unit;
    }
    return TRUE;
}
}
