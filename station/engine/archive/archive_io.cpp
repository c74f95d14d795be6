/*
 * Carries out the archive's file work on Win32. host_io() hands out one shared HostIo that reads
 * whole files, sizes and byte ranges, writes at offsets, truncates, deletes, renames and creates
 * folders; host_free_space reports disk space. Each call opens its file afresh through open_file,
 * sharing read, write and delete with other openers except during write-through writes. Failures
 * that leave the archive in doubt throw ArchiveError naming the path and the Win32 error code,
 * while normal absences come back as an empty optional or false.
 */
#include "archive_io.h"

#include <win32/errors.h>
#include <win32/files.h>
#include <win32_owners/read_file.h>
#include <win32_owners/unique_handle.h>
#include <win32_owners/write_all.h>

#include <string>

namespace archive {
namespace {

using win32_owners::read_some;
using win32_owners::UniqueHandle;

// Other openers may read, write and delete while the archive holds a file, except while a
// frame is written through (exclusive).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Reads GetLastError at once, so it must be called before any other Win32 call can change that
// code.
[[noreturn]] void fail(const char* what, const Path& p) {
    throw ArchiveError(std::string(what) + " " + p.string() + ": error " +
                       std::to_string(GetLastError()));
}

UniqueHandle open_file(const Path& p, DWORD access, DWORD share, DWORD disposition,
                       DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    return UniqueHandle(
        CreateFileA(p.string().c_str(), access, share, nullptr, disposition, flags, nullptr));
}

// Opens `p` for writing, creating it when missing; throws when it cannot.
UniqueHandle open_for_write(const Path& p, DWORD share = kShareAll,
                            DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    UniqueHandle file = open_file(p, GENERIC_WRITE, share, OPEN_ALWAYS, flags);
    if (!file) {
        fail("cannot open", p);
    }
    return file;
}

bool seek(HANDLE file, std::uint64_t offset) {
    // The 64-bit offset is split for SetFilePointer: 0x100000010 gives high 1 and low 0x10. A low
    // part equal to INVALID_SET_FILE_POINTER can also be a real position, so only GetLastError
    // tells a failure.
    LONG high = LONG(DWORD(offset >> 32));
    const DWORD low = SetFilePointer(file, LONG(DWORD(offset)), &high, FILE_BEGIN);
    return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

void write_at_position(HANDLE file, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                       const Path& p) {
    if (!seek(file, offset) || !win32_owners::write_all(file, bytes.data(), bytes.size())) {
        fail("cannot write", p);
    }
}

bool missing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

class HostIo final : public ArchiveIo {
public:
    std::optional<std::vector<std::uint8_t>> read_file(const Path& p) override {
        UniqueHandle file =
            open_file(p, GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
        const std::optional<std::uint64_t> size =
            file ? win32_owners::file_size(file.get()) : std::nullopt;
        if (!size) {
            return std::nullopt;
        }
        // The buffer is sized to the file, then trimmed to what was actually read, so a file that
        // shrinks meanwhile comes back shorter instead of failing.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(*size));
        out.resize(read_some(file.get(), out));
        return out;
    }

    std::optional<std::uint64_t> file_size(const Path& p) override {
        // Access 0 asks only for the size and needs no read or write right.
        UniqueHandle file = open_file(p, 0, kShareAll, OPEN_EXISTING);
        return file ? win32_owners::file_size(file.get()) : std::nullopt;
    }

    bool read_at(const Path& p, std::uint64_t offset, std::span<std::uint8_t> out) override {
        UniqueHandle file = open_file(p, GENERIC_READ, kShareAll, OPEN_EXISTING);
        return file && seek(file.get(), offset) && read_some(file.get(), out) == out.size();
    }

    bool usable_directory(const Path& p) override {
        const DWORD attributes = GetFileAttributesA(p.string().c_str());
        // A folder counts as usable only when it exists, is a directory and is not marked
        // read-only.
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
               (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    }

    void write_file(const Path& p, std::span<const std::uint8_t> bytes) override {
        UniqueHandle file = open_for_write(p);
        write_at_position(file.get(), 0, bytes, p);
        // Cuts the file at the end of the new bytes, so longer earlier content leaves no tail.
        if (!SetEndOfFile(file.get())) {
            fail("cannot write", p);
        }
    }

    void write_at(const Path& p, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                  DataWrite mode) override {
        // A write-through frame write shares nothing with other openers while it lasts.
        UniqueHandle file =
            mode == DataWrite::WriteThrough
                ? open_for_write(p, 0, FILE_FLAG_WRITE_THROUGH | FILE_FLAG_SEQUENTIAL_SCAN)
                : open_for_write(p);
        write_at_position(file.get(), offset, bytes, p);
    }

    void write_and_cut(const Path& p, std::uint64_t offset,
                       std::span<const std::uint8_t> bytes) override {
        UniqueHandle file = open_for_write(p);
        write_at_position(file.get(), offset, bytes, p);
        if (!SetEndOfFile(file.get())) {
            fail("cannot write", p);
        }
    }

    bool remove_file(const Path& p) override {
        if (DeleteFileA(p.string().c_str())) {
            return true;
        }
        // A file that is already gone is reported as false; any other failure throws.
        if (missing(GetLastError())) {
            return false;
        }
        fail("cannot delete", p);
    }

    void rename_file(const Path& from, const Path& to) override {
        if (!MoveFileExA(from.string().c_str(), to.string().c_str(), MOVEFILE_REPLACE_EXISTING)) {
            fail("cannot rename", from);
        }
    }

    bool create_directories(const Path& p) override {
        // Each folder on the way, from the outermost; those that exist fail harmlessly.
        const std::string path = p.string();
        // Starts at 1 so a leading separator makes no empty path; for D:\arc\cam1 it tries D:,
        // then D:\arc, then the whole path.
        for (std::size_t i = 1; i < path.size(); ++i) {
            if (path[i] == '/' || path[i] == '\\') {
                CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
            }
        }
        CreateDirectoryA(path.c_str(), nullptr);
        // Success is judged by the final folder's state, not by each CreateDirectoryA result.
        return usable_directory(p);
    }

    bool remove_empty_directory(const Path& p) override {
        return RemoveDirectoryA(p.string().c_str()) != FALSE;
    }
};

} // namespace

ArchiveIo& host_io() {
    // A function-local static: one instance, built on first use and shared by every caller.
    static HostIo io;
    return io;
}

std::optional<DiskSpace> host_free_space(const Path& folder) {
    ULARGE_INTEGER free_to_caller{};
    ULARGE_INTEGER total{};
    if (!GetDiskFreeSpaceExA(folder.string().c_str(), &free_to_caller, &total, nullptr)) {
        return std::nullopt;
    }
    return DiskSpace{free_to_caller.QuadPart, total.QuadPart};
}

} // namespace archive
