/*
 * Turns an archive position into one stored frame. Locator reads the archive index and picks a
 * directory and a group by subtracting per-directory and per-group frame counts. It then reads the
 * fixed-size record at that index in the group's ".in1" or ".in2" and fetches the frame bytes at
 * the record's offset in the matching ".dat". Cyclic reading splits positions at old_part: those
 * below it count back into ".in2" files, and the rest count forward from directory 1. Linear
 * reading only goes forward through ".in1". The Arch* entry points either decode the frame into a
 * Picture or append the result as bytes.
 */
#include "archive_reader.h"

#include "archive_locate.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace archive {
namespace {

struct DirView {
    Path dir;
    DirIndex index;
};

// Filled by Locator::read; raw keeps the record bytes as stored so an answer can pass them on
// unchanged.
struct Found {
    FrameRecord record;
    std::array<std::uint8_t, kFrameRecordSize> raw{};
    double percent = 0;
    std::vector<std::uint8_t> data;
};

class Locator {
public:
    explicit Locator(const ArchiveContext& ctx) : ctx_(ctx), io_(*ctx.io) {}

    // Finds and reads the frame at `position`; `filters` decide between 0 and -2.
    std::int32_t read(std::int64_t position, bool cyclic, const ArchFilters& filters, Found& out) {
        const auto a = read_arch_index(ctx_);
        // A missing index, an empty archive or a position outside 0..total-1 reads nothing.
        if (!a || a->total <= 0 || position < 0 || position >= a->total) {
            return kNothingRead;
        }
        const ArchIndex& arch = *a;
        std::int64_t old_part = 0;
        if (cyclic) {
            const int c = int(arch.current_dir);
            const auto cur = open_dir(c);
            if (!cur) {
                return kNothingRead;
            }
            const int g = int(cur->index.current_group);
            const auto h = header(cur->dir, g);
            if (!h) {
                return kNothingRead;
            }
            // newer sums the current group's ".in1" count, each directory before the current one
            // and each earlier group in it. With directory 3, group 2, in1_count 10, directory
            // counts 100 and 80 and a group 1 count of 30, newer is 220; a total of 1000 then
            // gives old_part 780.
            std::int64_t newer = h->in1_count;
            for (int d = 1; d < c; ++d) {
                newer += arch.dir_count[std::size_t(d - 1)];
            }
            for (int k = 1; k < g; ++k) {
                newer += cur->index.group_count[std::size_t(k - 1)];
            }
            old_part = arch.total - newer;
        }
        out.percent = double(position) * 100.0 / double(arch.total);

        Path file;
        std::int64_t index = -1;
        if (position < old_part) {
            // q counts back from old_part and is 1-based: position old_part - 1 gives q = 1.
            // Directories and then groups are skipped from the highest down while q exceeds their
            // count.
            std::int64_t q = old_part - position;
            int d = kDirCount;
            while (d > 1 && q > arch.dir_count[std::size_t(d - 1)]) {
                q -= arch.dir_count[std::size_t(d - 1)];
                --d;
            }
            const auto dv = open_dir(d);
            if (!dv) {
                return kNothingRead;
            }
            int h = kGroupCount;
            while (h > 1 && q > dv->index.group_count[std::size_t(h - 1)]) {
                q -= dv->index.group_count[std::size_t(h - 1)];
                --h;
            }
            const auto hdr = header(dv->dir, h);
            file = dv->dir / group_file_name(h, ".in2");
            const std::int64_t n = records(file);
            // q must fall inside the records kept at the end of the ".in2" and inside the file
            // itself; q = 1 then picks its last record.
            if (!hdr || q < 1 || q > kept_in2(dv->dir, h, *hdr) || q > n) {
                return kNothingRead;
            }
            index = n - q;
        } else {
            // r is 0-based, so reaching a count moves on: with counts 100 and 80, r = 100 becomes
            // directory 2 with r = 0.
            std::int64_t r = position - old_part;
            int d = 1;
            while (d < kDirCount && r >= arch.dir_count[std::size_t(d - 1)]) {
                r -= arch.dir_count[std::size_t(d - 1)];
                ++d;
            }
            const auto dv = open_dir(d);
            if (!dv) {
                return kNothingRead;
            }
            int h = 1;
            while (h < kGroupCount && r >= dv->index.group_count[std::size_t(h - 1)]) {
                r -= dv->index.group_count[std::size_t(h - 1)];
                ++h;
            }
            const auto hdr = header(dv->dir, h);
            if (!hdr) {
                return kNothingRead;
            }
            const Path in1 = dv->dir / group_file_name(h, ".in1");
            const auto in1_size = io_.file_size(in1);
            // An empty ".in1" in a group that counts none, where its frames are asked for, was
            // left by an earlier build, which created it when writing went on from group 1:
            // that group's frames are its ".in2" as if there were no ".in1". (The file holds
            // nothing, so the position would otherwise read as nothing.)
            const bool earlier_empty_in1 = cyclic && in1_size == 0u && hdr->in1_count == 0;
            // Linear reading always takes ".in1"; cyclic reading takes it only when it exists and
            // is not that empty leftover.
            if (!cyclic || (in1_size && !earlier_empty_in1)) {
                file = in1;
                // The index is bounded by both the header's count and the records the file really
                // holds.
                if (r >= std::min(hdr->in1_count, records(in1))) {
                    return kNothingRead;
                }
            } else {
                // A rotated group, not written since (no ".in1"): its frames are its ".in2"
                // from the start.
                file = dv->dir / group_file_name(h, ".in2");
                const std::int64_t n = records(file);
                // Only the last kept records hold frames: with n = 50 and 20 kept, r must lie in
                // 30..49.
                if (r >= n || r < n - kept_in2(dv->dir, h, *hdr)) {
                    return kNothingRead;
                }
            }
            index = r;
        }
        if (!io_.read_at(file, std::uint64_t(index) * kFrameRecordSize, out.raw)) {
            return kNothingRead;
        }
        out.record = *parse_frame_record(out.raw);
        // Filters are checked before the ".dat" is opened, so a filtered frame costs one record
        // read and still reports its record and percent.
        if (!passes_filters(out.record, filters)) {
            return kFilteredOut;
        }
        const Path dat = file.parent_path() / (file.stem().string() + ".dat");
        const auto size = io_.file_size(dat);
        const FrameRecord& rec = out.record;
        // The stored offset must be non-negative and the length positive, each within group_limit,
        // and together they must end inside the ".dat".
        if (!size || rec.offset < 0 || rec.length <= 0 || rec.length > ctx_.group_limit ||
            rec.offset > ctx_.group_limit || std::uint64_t(rec.offset + rec.length) > *size) {
            return kNothingRead;
        }
        out.data.resize(std::size_t(rec.length));
        if (!io_.read_at(dat, std::uint64_t(rec.offset), out.data)) {
            return kNothingRead;
        }
        return kFound;
    }

private:
    std::optional<DirView> open_dir(int d) {
        // d is 1-based into the configured directories; an empty name means that directory is not
        // set.
        const std::string& name = ctx_.settings.dirs[std::size_t(d - 1)];
        if (name.empty()) {
            return std::nullopt;
        }
        DirView v;
        v.dir = host_dir(name);
        if (!io_.usable_directory(v.dir)) {
            return std::nullopt;
        }
        const auto bytes = io_.read_file(v.dir / kDirIndexName);
        if (!bytes || bytes->size() < kDirIndexSize) {
            return std::nullopt;
        }
        v.index = parse_dir_index(*bytes);
        if (!valid_for_reading(v.index)) {
            return std::nullopt;
        }
        return v;
    }

    std::optional<GroupHeader> header(const Path& dir, int g) {
        const auto bytes = io_.read_file(dir / group_file_name(g, ".in0"));
        if (!bytes || bytes->size() < kGroupHeaderSize) {
            return std::nullopt;
        }
        const GroupHeader h = parse_group_header(*bytes);
        if (!valid_for_reading(h)) {
            return std::nullopt;
        }
        return h;
    }

    // The records at the end of group h's ".in2" that hold its frames. A group without ".in1"
    // whose header still counts ".in1" records was rotated up to the rename by a write that
    // has not rewritten the header yet: the renamed records are those.
    std::int64_t kept_in2(const Path& dir, int h, const GroupHeader& hdr) {
        if (hdr.in1_count > 0 && !io_.file_size(dir / group_file_name(h, ".in1"))) {
            return std::max(hdr.in2_valid, hdr.in1_count);
        }
        return hdr.in2_valid;
    }

    // A trailing partial record is not counted, so a size of 2.5 records counts 2; a missing file
    // counts 0.
    std::int64_t records(const Path& p) {
        const auto size = io_.file_size(p);
        return size ? std::int64_t(*size / kFrameRecordSize) : 0;
    }

    const ArchiveContext& ctx_;
    ArchiveIo& io_;
};

std::int32_t read_local(const ArchiveContext& ctx, std::int64_t position, bool cyclic,
                        const ArchFilters& filters, Picture* image, FrameRecord* record,
                        double* percent) {
    Found found;
    std::int32_t r = Locator(ctx).read(position, cyclic, filters, found);
    if (r == kFound) {
        // A frame that fails to decode turns a find into nothing read. Image, record and percent
        // are each skipped when null, and record and percent are also given for a filtered frame.
        auto pic = decode_stored_frame(found.data, found.record.jpeg != 0);
        if (!pic) {
            return kNothingRead;
        }
        if (image) {
            *image = std::move(*pic);
        }
    }
    if (r != kNothingRead) {
        if (record) {
            *record = found.record;
        }
        if (percent) {
            *percent = found.percent;
        }
    }
    return r;
}

template <typename T> void append(std::vector<std::uint8_t>& out, T v) {
    using U = std::make_unsigned_t<T>;
    // Appends little-endian through the unsigned type so negative values shift cleanly: int16 -1
    // appends FF FF.
    const U u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }
}

std::int32_t answer(const ArchiveContext& ctx, std::int64_t position, bool cyclic,
                    const ArchFilters& filters, std::vector<std::uint8_t>& out) {
    Found found;
    const std::int32_t r = Locator(ctx).read(position, cyclic, filters, found);
    // The answer always starts with the int16 result and the int64 position. Unless nothing was
    // read, it adds the percent as the double's raw bits and then the raw record; only a found
    // frame adds an int32 length and the data.
    append<std::int16_t>(out, std::int16_t(r));
    append<std::int64_t>(out, position);
    if (r == kNothingRead) {
        return r;
    }
    append<std::int64_t>(out, std::bit_cast<std::int64_t>(found.percent));
    out.insert(out.end(), found.raw.begin(), found.raw.end());
    if (r == kFound) {
        append<std::int32_t>(out, std::int32_t(found.data.size()));
        out.insert(out.end(), found.data.begin(), found.data.end());
    }
    return r;
}

} // namespace

bool passes_filters(const FrameRecord& rec, const ArchFilters& f) {
    // Only cameras 1..16 and stations 0..20 are accepted. A frame passes when it is an alarm frame
    // whose camera's alarm filter is on, or a manual frame whose request filter is on, and its
    // station's system filter is on.
    if (rec.camera < 1 || rec.camera > 16 || rec.station < 0 || rec.station > 20) {
        return false;
    }
    const std::size_t cam = std::size_t(rec.camera - 1);
    const bool kind = (rec.alarm != 0 && f.alarm[cam]) || (rec.manual != 0 && f.request[cam]);
    return kind && f.system[std::size_t(rec.station)];
}

std::int32_t ArchReadCyclic(const ArchiveContext& ctx, std::int64_t position,
                            const ArchFilters& filters, Picture* image, FrameRecord* record,
                            double* percent) {
    return read_local(ctx, position, true, filters, image, record, percent);
}

std::int32_t ArchReadLinear(const ArchiveContext& ctx, std::int64_t position,
                            const ArchFilters& filters, Picture* image, FrameRecord* record,
                            double* percent) {
    return read_local(ctx, position, false, filters, image, record, percent);
}

std::int32_t ArchAnswerCyclic(const ArchiveContext& ctx, std::int64_t position,
                              const ArchFilters& filters, std::vector<std::uint8_t>& out) {
    return answer(ctx, position, true, filters, out);
}

std::int32_t ArchAnswerLinear(const ArchiveContext& ctx, std::int64_t position,
                              const ArchFilters& filters, std::vector<std::uint8_t>& out) {
    return answer(ctx, position, false, filters, out);
}

} // namespace archive
