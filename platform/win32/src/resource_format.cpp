/*
 * Encodes a Block into the little-endian record layout, decodes it back, and pulls the raw block
 * out of an ELF file. serialise writes the 16-byte header with zero length and count, lets
 * record() append one padded record per item, and patches both header words last. Reading runs
 * from stated_length to records, which turns the header and the record chain into offsets, to the
 * per-kind decoders that parse dispatches to. read_block finds the section through the
 * section-name table, reads the header first to learn the length, and checks the record chain with
 * records before returning the bytes.
 */
#include "resource_format.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform::resources {
namespace {

// Writes the low byte first, so the block is little-endian on any host; put32 is then low half
// before high half, e.g. 0x11223344 becomes 44 33 22 11.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, std::uint16_t(v));
    put16(out, std::uint16_t(v >> 16));
}

// Each code unit becomes two bytes, then a zero unit is added that no stored length counts, so
// "OK" takes 6 bytes.
void put_text(std::vector<std::uint8_t>& out, const std::u16string& s) {
    for (char16_t c : s) {
        put16(out, std::uint16_t(c));
    }
    put16(out, 0);
}

// No bounds check here: callers must already know that at + 1 lies inside b, which records,
// text_at and the per-kind size tests establish.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(get16(b, at)) | (std::uint32_t(get16(b, at + 2)) << 16);
}

// Pads relative to the vector start, which is the block start, so aligned offsets here are aligned
// offsets in the block.
void pad4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

// Appends one record: header, then whatever `payload` writes, then padding.
template <typename F> void record(std::vector<std::uint8_t>& out, Kind kind, F&& payload) {
    // The start offset is kept so the length slot at start + 4 can be patched once payload and
    // padding are known; the length includes the 8-byte header, so a 6-byte payload pads to 8 and
    // stores 16.
    const std::size_t start = out.size();
    put16(out, kind);
    put16(out, 0);
    put32(out, 0); // length, filled in below
    payload();
    pad4(out);
    const std::uint32_t length = std::uint32_t(out.size() - start);
    // Patches in place byte by byte, little-endian like put32, without touching the payload after
    // it.
    for (int i = 0; i < 4; ++i) {
        out[start + 4 + i] = std::uint8_t(length >> (8 * i));
    }
}

// Reads `count` UTF-16LE units at `at` followed by a zero unit, all within [.., end).
std::optional<std::u16string> text_at(std::span<const std::uint8_t> b, std::size_t at,
                                      std::size_t count, std::size_t end) {
    // The tests avoid unsigned wrap: at > end first, then room is compared in units rather than
    // multiplying count. With at 100, end 108, count 3: 8 / 2 = 4 is not below 4, and the zero
    // unit is read at 106. A missing terminating zero also fails.
    if (at > end || (end - at) / 2 < count + 1 || get16(b, at + 2 * count) != 0) {
        return std::nullopt;
    }
    std::u16string s(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
        s[i] = char16_t(get16(b, at + 2 * i));
    }
    return s;
}

} // namespace

std::vector<std::uint8_t> serialise(const Block& block) {
    // Length and count are unknown until every record is written, so two zero words hold their
    // places.
    std::vector<std::uint8_t> out(kMarker, kMarker + 8);
    put32(out, 0);
    put32(out, 0);
    std::uint32_t count = 0;
    // Records go out in a fixed order: fixed info, translations, then one record per version text,
    // string, dialog and icon; count tallies each record appended.
    if (block.fixed_info) {
        record(out, kFixedInfo, [&] {
            for (std::uint32_t v : *block.fixed_info) {
                put32(out, v);
            }
        });
        ++count;
    }
    // All translations share one record; an empty list writes none, and parse then leaves
    // translations empty.
    if (!block.translations.empty()) {
        record(out, kTranslations, [&] {
            for (const Translation& t : block.translations) {
                put16(out, t.language);
                put16(out, t.code_page);
            }
        });
        ++count;
    }
    for (const VersionText& v : block.version_texts) {
        record(out, kVersionText, [&] {
            put16(out, v.table.language);
            put16(out, v.table.code_page);
            // The u16 lengths are character counts without the zero that put_text adds.
            put16(out, std::uint16_t(v.name.size()));
            put16(out, std::uint16_t(v.text.size()));
            put_text(out, v.name);
            put_text(out, v.text);
        });
        ++count;
    }
    for (const StringEntry& s : block.strings) {
        record(out, kString, [&] {
            put32(out, s.id);
            put16(out, std::uint16_t(s.text.size()));
            put16(out, 0);
            put_text(out, s.text);
        });
        ++count;
    }
    for (const DialogTemplate& d : block.dialogs) {
        record(out, kDialog, [&] {
            put32(out, d.id);
            // Signed coordinates travel as their 16-bit two's-complement pattern; dialog_at casts
            // them back to int16_t.
            for (std::int16_t v : {d.x, d.y, d.width, d.height}) {
                put16(out, std::uint16_t(v));
            }
            put16(out, d.point_size);
            put16(out, std::uint16_t(d.caption.size()));
            put16(out, std::uint16_t(d.font.size()));
            put16(out, std::uint16_t(d.controls.size()));
            // Reserved unit at payload offset 20, which is why dialog_at starts the caption at
            // offset 22.
            put16(out, 0);
            put_text(out, d.caption);
            put_text(out, d.font);
            // Aligns the first control to 4 within the block; dialog_at rounds its offset up the
            // same way.
            pad4(out);
            for (const DialogControl& c : d.controls) {
                put32(out, c.id);
                put16(out, c.kind);
                put16(out, std::uint16_t(c.text.size()));
                put32(out, c.style);
                for (std::int16_t v : {c.x, c.y, c.width, c.height}) {
                    put16(out, std::uint16_t(v));
                }
                put_text(out, c.text);
                // Each control ends aligned, so the next control header starts on a multiple of 4,
                // matching the rounding in dialog_at.
                pad4(out);
            }
        });
        ++count;
    }
    for (const Icon& icon : block.icons) {
        record(out, kIcon, [&] {
            put32(out, icon.id);
            put16(out, icon.width);
            put16(out, icon.height);
            // icon_at reads back width * height pixels and ignores any further words in the
            // payload.
            for (std::uint32_t pixel : icon.pixels) {
                put32(out, pixel);
            }
        });
        ++count;
    }
    // Header and every record are multiples of 4, so this length is too, as stated_length
    // requires.
    const std::uint32_t length = std::uint32_t(out.size());
    for (int i = 0; i < 4; ++i) {
        out[8 + i] = std::uint8_t(length >> (8 * i));
        out[12 + i] = std::uint8_t(count >> (8 * i));
    }
    return out;
}

// Returns 0 as its only failure value: input shorter than a header, wrong marker, or a length
// below 16, unaligned or above kMaxBlockSize (1 MiB). A nonzero result does not yet say the bytes
// are that long.
std::size_t stated_length(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMarker, 8) != 0) {
        return 0;
    }
    const std::uint32_t length = get32(bytes, 8);
    if (length < kHeaderSize || length % 4 != 0 || length > kMaxBlockSize) {
        return 0;
    }
    return length;
}

std::optional<std::vector<Record>> records(std::span<const std::uint8_t> bytes) {
    const std::size_t length = stated_length(bytes);
    // The stated length must fit in the given bytes; anything beyond it is never looked at.
    if (length == 0 || length > bytes.size()) {
        return std::nullopt;
    }
    const std::uint32_t count = get32(bytes, 12);
    std::vector<Record> out;
    std::size_t at = kHeaderSize;
    // Walks exactly count records; bytes after the last counted record up to length are ignored.
    // The tests are written as subtractions so at + size cannot overflow, and at never passes
    // length.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (length - at < 8) {
            return std::nullopt;
        }
        const std::uint32_t size = get32(bytes, at + 4);
        if (size < 8 || size % 4 != 0 || size > length - at) {
            return std::nullopt;
        }
        // The payload size keeps the padding, so decoders find text ends through the stored
        // lengths, not through size.
        out.push_back(Record{get16(bytes, at), at + 8, size - 8});
        at += size;
    }
    return out;
}

std::optional<VersionText> version_text_at(std::span<const std::uint8_t> b, const Record& r) {
    // Eight bytes cover the four u16 fields read before text_at takes over the bounds checks.
    if (r.kind != kVersionText || r.size < 8) {
        return std::nullopt;
    }
    const std::size_t end = r.payload + r.size;
    VersionText v;
    v.table = Translation{get16(b, r.payload), get16(b, r.payload + 2)};
    const std::size_t name_len = get16(b, r.payload + 4);
    const std::size_t text_len = get16(b, r.payload + 6);
    auto name = text_at(b, r.payload + 8, name_len, end);
    if (!name) {
        return std::nullopt;
    }
    // The text starts right after the name's zero unit: a 7-character name at payload + 8 puts the
    // text at payload + 24.
    auto text = text_at(b, r.payload + 8 + 2 * (name_len + 1), text_len, end);
    if (!text) {
        return std::nullopt;
    }
    v.name = std::move(*name);
    v.text = std::move(*text);
    return v;
}

std::optional<StringEntry> string_at(std::span<const std::uint8_t> b, const Record& r) {
    if (r.kind != kString || r.size < 8) {
        return std::nullopt;
    }
    // String payload: id at 0, length at 4, reserved at 6, text at 8; end is the record end,
    // padding included.
    auto text = text_at(b, r.payload + 8, get16(b, r.payload + 4), r.payload + r.size);
    if (!text) {
        return std::nullopt;
    }
    return StringEntry{get32(b, r.payload), std::move(*text)};
}

std::optional<DialogTemplate> dialog_at(std::span<const std::uint8_t> b, const Record& r) {
    const std::size_t end = r.payload + r.size;
    // The fixed fields occupy 22 bytes and are read without further checks, so the smallest
    // aligned payload, 24, covers them.
    if (r.kind != kDialog || r.size < 24) {
        return std::nullopt;
    }
    const std::size_t p = r.payload;
    DialogTemplate d;
    d.id = get32(b, p);
    d.x = std::int16_t(get16(b, p + 4));
    d.y = std::int16_t(get16(b, p + 6));
    d.width = std::int16_t(get16(b, p + 8));
    d.height = std::int16_t(get16(b, p + 10));
    d.point_size = get16(b, p + 12);
    const std::size_t caption_len = get16(b, p + 14);
    const std::size_t font_len = get16(b, p + 16);
    const std::size_t count = get16(b, p + 18);
    std::size_t at = p + 22;
    auto caption = text_at(b, at, caption_len, end);
    if (!caption) {
        return std::nullopt;
    }
    at += 2 * (caption_len + 1);
    auto font = text_at(b, at, font_len, end);
    if (!font) {
        return std::nullopt;
    }
    at += 2 * (font_len + 1);
    // Rounds up to 4 within the block, since the payload itself is aligned: caption 4 and empty
    // font give 22 + 10 + 2 = 34, which becomes 36.
    at = (at + 3) & ~std::size_t(3);
    d.caption = std::move(*caption);
    d.font = std::move(*font);
    for (std::size_t i = 0; i < count; ++i) {
        // Tested before each 20-byte control header is read; checking at > end first keeps end -
        // at from wrapping.
        if (at > end || end - at < 20) {
            return std::nullopt;
        }
        DialogControl c;
        c.id = get32(b, at);
        c.kind = get16(b, at + 4);
        const std::size_t text_len = get16(b, at + 6);
        c.style = get32(b, at + 8);
        c.x = std::int16_t(get16(b, at + 12));
        c.y = std::int16_t(get16(b, at + 14));
        c.width = std::int16_t(get16(b, at + 16));
        c.height = std::int16_t(get16(b, at + 18));
        auto text = text_at(b, at + 20, text_len, end);
        if (!text) {
            return std::nullopt;
        }
        c.text = std::move(*text);
        at = (at + 20 + 2 * (text_len + 1) + 3) & ~std::size_t(3);
        d.controls.push_back(std::move(c));
    }
    return d;
}

std::optional<Icon> icon_at(std::span<const std::uint8_t> b, const Record& r) {
    if (r.kind != kIcon || r.size < 8) {
        return std::nullopt;
    }
    Icon icon;
    icon.id = get32(b, r.payload);
    icon.width = get16(b, r.payload + 4);
    icon.height = get16(b, r.payload + 6);
    // width * height is computed in size_t so 65535 * 65535 does not overflow a 32-bit product,
    // and the room is divided by 4 instead of multiplying; a 2 x 3 icon needs 24 bytes after the
    // 8-byte head.
    const std::size_t count = std::size_t(icon.width) * icon.height;
    if ((r.size - 8) / 4 < count) {
        return std::nullopt;
    }
    icon.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        icon.pixels[i] = get32(b, r.payload + 8 + 4 * i);
    }
    return icon;
}

std::optional<Block> parse(std::span<const std::uint8_t> bytes) {
    const auto recs = records(bytes);
    if (!recs) {
        return std::nullopt;
    }
    Block block;
    for (const Record& r : *recs) {
        switch (r.kind) {
        case kFixedInfo: {
            // 13 u32 words are 52 bytes; longer payloads are accepted and the rest ignored, and a
            // later fixed-info record replaces an earlier one.
            if (r.size < 52) {
                return std::nullopt;
            }
            std::array<std::uint32_t, 13> fixed{};
            for (std::size_t i = 0; i < fixed.size(); ++i) {
                fixed[i] = get32(bytes, r.payload + 4 * i);
            }
            block.fixed_info = fixed;
            break;
        }
        case kTranslations:
            // Takes every whole 4-byte pair in the payload; pairs from several translation records
            // are appended in order.
            for (std::size_t at = r.payload; at + 4 <= r.payload + r.size; at += 4) {
                block.translations.push_back(Translation{get16(bytes, at), get16(bytes, at + 2)});
            }
            break;
        case kVersionText: {
            auto v = version_text_at(bytes, r);
            if (!v) {
                return std::nullopt;
            }
            block.version_texts.push_back(std::move(*v));
            break;
        }
        case kString: {
            auto s = string_at(bytes, r);
            if (!s) {
                return std::nullopt;
            }
            block.strings.push_back(std::move(*s));
            break;
        }
        case kDialog: {
            auto d = dialog_at(bytes, r);
            if (!d) {
                return std::nullopt;
            }
            block.dialogs.push_back(std::move(*d));
            break;
        }
        case kIcon: {
            auto icon = icon_at(bytes, r);
            if (!icon) {
                return std::nullopt;
            }
            block.icons.push_back(std::move(*icon));
            break;
        }
        default: // unknown kinds are skipped, so later kinds can be added
            break;
        }
    }
    return block;
}

namespace {

class File {
public:
    // A failed open leaves fd_ negative, which ok() reports and the destructor skips; copying is
    // deleted so the descriptor is closed once.
    explicit File(const std::filesystem::path& p) : fd_(::open(p.c_str(), O_RDONLY | O_CLOEXEC)) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool ok() const { return fd_ >= 0; }
    // Reads exactly `size` bytes at `offset`.
    bool read(std::uint64_t offset, void* out, std::size_t size) const {
        auto* p = static_cast<char*>(out);
        while (size > 0) {
            // pread may return fewer bytes than asked, hence the loop; 0 at end of file or an
            // error fails, so reading past the end gives false, never a short result.
            const ssize_t n = ::pread(fd_, p, size, off_t(offset));
            if (n <= 0) {
                return false;
            }
            p += n;
            offset += std::uint64_t(n);
            size -= std::size_t(n);
        }
        return true;
    }

private:
    int fd_;
};

} // namespace

std::optional<std::vector<std::uint8_t>> read_block(const std::filesystem::path& path) {
    File f(path);
    Elf64_Ehdr eh;
    // Only 64-bit little-endian ELF is taken, with the expected section header size, 1 to 4096
    // sections and a name-table index inside the table; the cap bounds the allocation below.
    if (!f.ok() || !f.read(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096 ||
        eh.e_shstrndx >= eh.e_shnum) {
        return std::nullopt;
    }
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!f.read(eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
        return std::nullopt;
    }
    const Elf64_Shdr& names = sections[eh.e_shstrndx];
    // The name table must be a string table of at most 16 MiB; the extra zero byte allocated after
    // it ends every name inside the buffer even without a final zero.
    if (names.sh_type != SHT_STRTAB || names.sh_size > (1u << 24)) {
        return std::nullopt;
    }
    std::vector<char> strtab(names.sh_size + 1, '\0');
    if (!f.read(names.sh_offset, strtab.data(), names.sh_size)) {
        return std::nullopt;
    }
    for (const Elf64_Shdr& s : sections) {
        // The first section with the wanted name decides the result; if it is bad, nullopt is
        // returned and later sections are not tried.
        if (s.sh_name >= names.sh_size || std::strcmp(&strtab[s.sh_name], kSectionName) != 0) {
            continue;
        }
        // SHT_NOBITS has no bytes in the file, so it is rejected like a section shorter than a
        // header.
        if (s.sh_type == SHT_NOBITS || s.sh_size < kHeaderSize) {
            return std::nullopt;
        }
        std::uint8_t header[kHeaderSize];
        if (!f.read(s.sh_offset, header, sizeof header)) {
            return std::nullopt;
        }
        // Reading the header first lets the stated length, at most kMaxBlockSize, bound the
        // allocation; it must also fit inside the section.
        const std::size_t length = stated_length(header);
        if (length == 0 || length > s.sh_size) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> block(length);
        // records checks the header and record chain only; payloads still need parse or the
        // per-kind decoders.
        if (!f.read(s.sh_offset, block.data(), length) || !records(block)) {
            return std::nullopt;
        }
        return block;
    }
    return std::nullopt;
}

} // namespace platform::resources
