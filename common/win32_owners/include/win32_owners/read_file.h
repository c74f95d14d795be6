// Reading from a file handle: its size, and ReadFile until a buffer is full.
#pragma once

#include <win32/errors.h>
#include <win32/files.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace win32_owners {

// The size of an open file; nothing when GetFileSize fails (GetLastError tells why).
inline std::optional<std::uint64_t> file_size(HANDLE file) {
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        return std::nullopt;
    }
    return std::uint64_t{high} << 32 | low;
}

// ReadFile until `out` is full, the file ends or a read fails; the bytes read.
inline std::size_t read_some(HANDLE file, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t left = out.size() - done;
        const DWORD chunk = left > 0x40000000u ? 0x40000000u : DWORD(left);
        DWORD n = 0;
        if (!ReadFile(file, out.data() + done, chunk, &n, nullptr) || n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

} // namespace win32_owners
