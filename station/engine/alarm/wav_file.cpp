/*
 * Reads a RIFF/WAVE header to learn a sound's format and length. ReadWavFile opens the file, reads
 * at most its first 64 KiB and passes them with the real file size to ParseWavHeader; ParseWavFile
 * does the same for a file already whole in memory. The parser walks the chunks after the 12-byte
 * RIFF header, takes the format from the latest "fmt " chunk and stops at the first "data" chunk.
 * A data chunk before any format chunk, or none within the bytes read, yields nothing.
 */
#include "wav_file.h"

#include <win32/errors.h>
#include <win32/files.h>
#include <win32_owners/read_file.h>
#include <win32_owners/unique_handle.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace station {
namespace {

// Little-endian reads; callers check first that the bytes lie inside the span.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool tag(std::span<const std::uint8_t> b, std::size_t at, const char* four) {
    return std::memcmp(b.data() + at, four, 4) == 0;
}

// These are the WAVE format tags accepted: PCM, IEEE float and extensible.
constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;
// The chunks before the sound data are looked for in this much of a file.
constexpr std::size_t kHeaderBytes = 64 * 1024;

} // namespace

std::optional<WavInfo> ParseWavFile(std::span<const std::uint8_t> b) {
    return ParseWavHeader(b, b.size());
}

std::optional<WavInfo> ParseWavHeader(std::span<const std::uint8_t> b, std::uint64_t file_size) {
    // A file_size below the bytes given is refused, which also keeps file_size - body from
    // wrapping below zero.
    if (file_size < b.size()) {
        return std::nullopt;
    }
    if (b.size() < 12 || !tag(b, 0, "RIFF") || !tag(b, 8, "WAVE")) {
        return std::nullopt;
    }
    std::optional<WavInfo> info;
    std::size_t at = 12;
    while (b.size() - at >= 8) {
        const std::uint32_t size = u32(b, at + 4);
        const std::size_t body = at + 8;
        if (tag(b, at, "fmt ")) {
            if (size < 16 || b.size() - body < 16) {
                return std::nullopt;
            }
            WavInfo w{};
            w.format = u16(b, body);
            w.channels = u16(b, body + 2);
            w.sample_rate = u32(b, body + 4);
            w.byte_rate = u32(b, body + 8);
            w.block_align = u16(b, body + 12);
            w.bits_per_sample = u16(b, body + 14);
            // A zero byte_rate is refused here because the duration divides by it.
            if ((w.format != kPcm && w.format != kFloat && w.format != kExtensible) ||
                w.channels == 0 || w.sample_rate == 0 || w.byte_rate == 0 || w.block_align == 0) {
                return std::nullopt;
            }
            info = w;
        } else if (tag(b, at, "data")) {
            if (!info) {
                return std::nullopt;
            }
            // A data chunk claiming more than follows it in the file is cut to what is there, so a
            // truncated recording gets its real length.
            const auto bytes =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(size, file_size - body));
            info->data_bytes = bytes;
            // The duration is rounded up: 44100 bytes at 88200 bytes per second give 500 ms, and a
            // single byte gives 1 ms rather than 0.
            const std::uint64_t ms =
                (std::uint64_t{bytes} * 1000 + info->byte_rate - 1) / info->byte_rate;
            info->duration_ms = static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, UINT32_MAX));
            return info;
        }
        // Chunks are padded to an even size.
        const std::uint64_t next = std::uint64_t{body} + size + (size & 1u);
        // A 5-byte chunk is followed at body + 6. A next header beyond the read bytes ends the
        // walk without a result.
        if (next > b.size()) {
            break; // the next chunk header lies beyond the bytes read
        }
        at = static_cast<std::size_t>(next);
    }
    return std::nullopt;
}

std::optional<WavInfo> ReadWavFile(const std::filesystem::path& path) {
    const win32_owners::UniqueHandle file(CreateFileA(path.string().c_str(), GENERIC_READ,
                                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::optional<std::uint64_t> size =
        file ? win32_owners::file_size(file.get()) : std::nullopt;
    if (!size) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(*size, kHeaderBytes)));
    if (win32_owners::read_some(file.get(), bytes) != bytes.size()) {
        return std::nullopt;
    }
    return ParseWavHeader(bytes, *size);
}

} // namespace station
