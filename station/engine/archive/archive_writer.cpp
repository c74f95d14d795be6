#include "archive_writer.h"

#include "archive_encode.h"
#include "archive_locate.h"

#include <win32/codepage.h>
#include <win32/files.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace archive {
namespace {

constexpr std::int64_t kFreeMargin = 2'000'000;

template <std::size_t N>
std::span<const std::uint8_t> bytes_of(const std::array<std::uint8_t, N>& a) {
    return {a.data(), a.size()};
}

std::int64_t record_count(ArchiveIo& io, const Path& p) {
    const auto size = io.file_size(p);
    return size ? std::int64_t(*size / kFrameRecordSize) : 0;
}

struct GroupFiles {
    Path in0, in1, in2, dat;
    GroupFiles(const Path& dir, int g)
        : in0(dir / group_file_name(g, ".in0")), in1(dir / group_file_name(g, ".in1")),
          in2(dir / group_file_name(g, ".in2")), dat(dir / group_file_name(g, ".dat")) {}
};

class Writer {
public:
    Writer(ArchiveContext& ctx, const ArchFrame& frame) : ctx_(ctx), io_(*ctx.io) {
        const Path program = enter_program_folder(ctx);
        EncodeFrame(ctx.state, data_, frame.pixels, frame.width, frame.quality, frame.jpeg,
                    frame.marker, frame.bits_per_pixel, frame.height);
        record_.jpeg = frame.jpeg ? 1 : 0;
        record_.quality = frame.quality;
        record_.time = ctx.local_time ? ctx.local_time() : 0.0;
        record_.camera = frame.camera;
        record_.station = frame.station;
        record_.alarm = frame.alarm ? 1 : 0;
        record_.manual = frame.manual ? 1 : 0;
        record_.zone_x = frame.zone_x;
        record_.zone_y = frame.zone_y;
        record_.zone_size = frame.zone_size;
        record_.bits_per_pixel = std::int16_t(frame.bits_per_pixel);
        record_.marker = std::int16_t(frame.marker);
        index_path_ = program / kArchIndexName;
        arch_ = load_arch_index();
    }

    // Only set directories become the current one: when every directory is full, later writes
    // try the last set one, so writing goes on there once its disk has room again. (Moving on
    // over the unset ones would leave the archive on a directory that is not there for good.)
    // A current directory that is not set counts from the last set one before it.
    std::int32_t write_linear() {
        std::int32_t r = kNotWritten;
        std::int64_t start = arch_.current_dir;
        while (start > 1 && unset(start)) {
            --start;
        }
        arch_.current_dir = start;
        for (std::int64_t d = start; d <= kDirCount; ++d) {
            if (unset(d)) {
                continue;
            }
            arch_.current_dir = d;
            r = dir_step(int(d), false, false, 0).result;
            if (r >= 0) {
                break;
            }
        }
        save_arch_index();
        return r;
    }

    std::int32_t write_cyclic() {
        // At most two passes over the directories, each from the current one round to the one
        // before it; the second starts where the first stopped.
        std::vector<int> order;
        for (int pass = 0, s = int(arch_.current_dir); pass < 2; ++pass) {
            for (int i = 0; i < kDirCount; ++i) {
                order.push_back((s - 1 + i) % kDirCount + 1);
            }
            s = order.back();
        }
        std::int32_t r = kNotWritten;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const int d = order[i];
            if (d != arch_.current_dir) {
                arch_.current_dir = d;
                save_arch_index();
            }
            const int next = i + 1 < order.size() ? order[i + 1] : 0;
            const DirResult step = dir_step(d, true, i > 0, next);
            r = step.result;
            ViewShiftPositions(ctx_.viewer, step.dropped);
            if (r >= 0) {
                break;
            }
        }
        save_arch_index();
        return r;
    }

private:
    struct DirResult {
        std::int32_t result = kNotWritten;
        std::int64_t dropped = 0;
    };
    struct GroupResult {
        std::int32_t result = kNotWritten;
        std::int64_t valid = 0; // the group's valid frames afterwards
        int next = 0;           // cyclic, not written: the group where writing goes on
    };
    // The directory being written: its number, its index as the step has it, the index file
    // and the frames "cbufer.ind" counts for the directory as far as it has been written.
    struct DirState {
        int number = 0;
        Path dir;
        Path index_path;
        DirIndex index;
        std::int64_t counted = 0;
        int wrapped = 0; // the group left at the wrap, its header to be rewritten last
    };

    bool unset(std::int64_t d) const { return ctx_.settings.dirs[std::size_t(d - 1)].empty(); }

    ArchIndex load_arch_index() {
        auto bytes = io_.read_file(index_path_);
        if (!bytes) {
            ArchIndex fresh;
            io_.write_file(index_path_, bytes_of(serialize(fresh)));
            return fresh;
        }
        ArchIndex a = parse_arch_index(*bytes);
        if (a.current_dir < 1 || a.current_dir > kDirCount) {
            a.current_dir = 1;
        }
        for (auto& c : a.dir_count) {
            c = std::clamp<std::int64_t>(c, 0, std::int64_t(kGroupCount) * kGroupDataLimit);
        }
        return a;
    }

    void save_arch_index() {
        arch_.total =
            std::accumulate(arch_.dir_count.begin(), arch_.dir_count.end(), std::int64_t(0));
        io_.write_file(index_path_, bytes_of(serialize(arch_)));
    }

    // `arrived`: the write came to this directory from another one. `next`: the directory the
    // cyclic write tries after this one, 0 for none.
    DirResult dir_step(int d, bool cyclic, bool arrived, int next) {
        DirResult out;
        const std::string& name = ctx_.settings.dirs[std::size_t(d - 1)];
        if (name.empty()) {
            return out;
        }
        DirState ds;
        ds.number = d;
        ds.counted = arch_.dir_count[std::size_t(d - 1)];
        ds.dir = host_dir(name);
        if (!io_.usable_directory(ds.dir) && !io_.create_directories(ds.dir)) {
            return out;
        }
        ds.index_path = ds.dir / kDirIndexName;
        DirIndex& di = ds.index;
        if (auto bytes = io_.read_file(ds.index_path)) {
            di = parse_dir_index(*bytes);
        } else {
            io_.write_file(ds.index_path, bytes_of(serialize(di)));
        }
        if (di.current_group < 1 || di.current_group > kGroupCount) {
            di.current_group = 1;
        }
        for (auto& c : di.group_count) {
            c = std::clamp<std::int64_t>(c, 0, kGroupDataLimit);
        }
        const std::int32_t min_free = ctx_.settings.min_free[std::size_t(d - 1)];
        bool left = false;
        // A current group without ".in1" takes its first frame now: what a cut write left
        // around it is finished first.
        if (cyclic && !io_.file_size(GroupFiles(ds.dir, int(di.current_group)).in1)) {
            if (finish_left_directory(ds)) {
                // Writing goes on from group 1; a write starting here leaves the directory as
                // the cut one was doing.
                left = !arrived;
            } else {
                finish_left_group(ds);
            }
        }
        int g = int(di.current_group);
        while (!left) {
            std::int64_t& count = di.group_count[std::size_t(g - 1)];
            const std::int64_t before = count;
            const GroupResult gr =
                cyclic ? cyclic_group(ds, g, min_free) : linear_group(ds.dir, g, min_free);
            count = gr.valid;
            if (cyclic) {
                out.dropped +=
                    std::max<std::int64_t>(0, before + (gr.result == kWritten ? 1 : 0) - gr.valid);
            }
            out.result = gr.result;
            if (gr.result == kWritten) {
                break;
            }
            if (cyclic) {
                // The group was rotated and left: on to the next group, or the directory
                // gives -1 with writing to go on from group 1.
                const bool on = gr.next > g;
                g = gr.next;
                if (!on) {
                    out.result = kNotWritten;
                    break;
                }
                continue;
            }
            if (gr.result == kGroupFull && g < kGroupCount) {
                ++g;
                continue;
            }
            out.result = kNotWritten;
            break;
        }
        di.current_group = g;
        arch_.dir_count[std::size_t(d - 1)] =
            std::accumulate(di.group_count.begin(), di.group_count.end(), std::int64_t(0));
        if (cyclic && out.result == kNotWritten && next != 0) {
            // Leaving the directory: the move to the next one is recorded first.
            arch_.current_dir = next;
            save_arch_index();
            ds.counted = arch_.dir_count[std::size_t(d - 1)];
        }
        write_dir_index(ds);
        if (ds.wrapped != 0) {
            // The group left at the wrap: its header last (see leave_group).
            const GroupFiles f(ds.dir, ds.wrapped);
            if (auto bytes = io_.read_file(f.in0)) {
                GroupHeader h = parse_group_header(*bytes);
                finish_rename(f, h);
            }
        }
        return out;
    }

    // Rewrites "csubdir.ind". Readers count a directory's frames by "cbufer.ind": when the
    // directory's count falls, "cbufer.ind" takes the new count first, so that it never counts
    // frames the directory's index no longer has (they would shift the numbering).
    void write_dir_index(DirState& ds) {
        const std::int64_t sum = std::accumulate(ds.index.group_count.begin(),
                                                 ds.index.group_count.end(), std::int64_t(0));
        if (sum < ds.counted) {
            arch_.dir_count[std::size_t(ds.number - 1)] = sum;
            save_arch_index();
            ds.counted = sum;
        }
        io_.write_file(ds.index_path, bytes_of(serialize(ds.index)));
    }

    // The group after g where a cyclic write goes on when g is left: g + 1 when g was full (or
    // when its header exists), else group 1.
    int group_after(const Path& dir, int g, bool full) {
        if (g < kGroupCount && (full || io_.file_size(GroupFiles(dir, g + 1).in0))) {
            return g + 1;
        }
        return 1;
    }

    // The current group as a write cut while leaving the directory left it (renamed records,
    // a header still counting them as ".in1" ones, see leave_group): its header is rewritten
    // and writing goes on from group 1. Answers whether it was so.
    bool finish_left_directory(DirState& ds) {
        DirIndex& di = ds.index;
        const int g = int(di.current_group);
        const GroupFiles f(ds.dir, g);
        const auto bytes = io_.read_file(f.in0);
        if (!bytes) {
            return false;
        }
        GroupHeader h = parse_group_header(*bytes);
        if (!finish_rename(f, h)) {
            return false;
        }
        di.group_count[std::size_t(g - 1)] = h.valid;
        di.current_group = 1;
        return true;
    }

    // The group left before the current one (see leave_group) as a write cut while rotating
    // it left it: unrotated, or its header not yet rewritten after the rename. The rotation is
    // finished here, before the current group takes its first frame (the one time it has no
    // ".in1"). Before group 1 that is the directory's last group.
    void finish_left_group(DirState& ds) {
        const int g = int(ds.index.current_group);
        int left = g - 1;
        if (g == 1) {
            while (left < kGroupCount && io_.file_size(GroupFiles(ds.dir, left + 1).in0)) {
                ++left;
            }
        }
        if (left < 1 || left == g) {
            return;
        }
        const GroupFiles f(ds.dir, left);
        const auto bytes = io_.read_file(f.in0);
        if (!bytes) {
            return;
        }
        GroupHeader h = parse_group_header(*bytes);
        if (io_.file_size(f.in1)) {
            open_group(f, true, h);
            rotate(f, h);
        } else if (!finish_rename(f, h)) {
            return;
        }
        ds.index.group_count[std::size_t(left - 1)] = h.valid;
    }

    // A rotation that a cut write left after the rename (a header counting ".in1" records, no
    // ".in1") is finished: the renamed records are the group's older generation.
    bool finish_rename(const GroupFiles& f, GroupHeader& h) {
        if (h.in1_count <= 0 || io_.file_size(f.in1)) {
            return false;
        }
        h.in2_valid = std::min(h.in1_count, record_count(io_, f.in2));
        h.in1_count = 0;
        h.write_offset = 0;
        h.valid = h.in2_valid;
        io_.write_file(f.in0, bytes_of(serialize(h)));
        return true;
    }

    // Opens a group: creates its header when missing, its record files when missing, and
    // brings the header's counts within what the record files hold (in the cyclic layout after
    // finishing a rotation a cut write left after the rename).
    void open_group(const GroupFiles& f, bool cyclic, GroupHeader& h) {
        if (auto bytes = io_.read_file(f.in0)) {
            h = parse_group_header(*bytes);
            if (cyclic) {
                finish_rename(f, h);
            }
        } else {
            h = GroupHeader{};
            io_.write_file(f.in0, bytes_of(serialize(h)));
        }
        if (!io_.file_size(f.in1)) {
            io_.write_at(f.in1, 0, {}, DataWrite::Buffered);
        }
        if (cyclic && !io_.file_size(f.in2)) {
            io_.write_at(f.in2, 0, {}, DataWrite::Buffered);
        }
        h.in1_count = std::clamp<std::int64_t>(h.in1_count, 0, record_count(io_, f.in1));
        h.in2_valid =
            cyclic ? std::clamp<std::int64_t>(h.in2_valid, 0, record_count(io_, f.in2)) : 0;
        h.valid = h.in1_count + h.in2_valid;
        h.write_offset = std::clamp<std::int64_t>(h.write_offset, 0, ctx_.group_limit);
        h.high_water = std::max<std::int64_t>(h.high_water, 0);
    }

    bool space_left(const Path& dir, std::int32_t min_free) {
        const auto space = ctx_.free_space ? ctx_.free_space(dir) : std::nullopt;
        if (!space || space->total_bytes == 0) {
            return false; // a disk that reports nothing counts as full
        }
        const double p = std::trunc((double(space->free_bytes) - double(kFreeMargin)) /
                                    double(space->total_bytes) * 100.0);
        return p > double(min_free);
    }

    void append_frame(const GroupFiles& f, GroupHeader& h, bool cyclic) {
        const std::int64_t o = h.write_offset;
        const std::int64_t end = o + std::int64_t(data_.size());
        io_.write_at(f.dat, std::uint64_t(o), data_,
                     ctx_.settings.use_cache ? DataWrite::Buffered : DataWrite::WriteThrough);
        FrameRecord rec = record_;
        rec.offset = o;
        rec.length = std::int64_t(data_.size());
        io_.write_and_cut(f.in1, std::uint64_t(h.in1_count) * kFrameRecordSize,
                          bytes_of(serialize(rec)));
        h.high_water = cyclic ? std::max(h.high_water, end) : end;
        h.write_offset = end;
        h.in1_count += 1;
        h.valid += 1;
        io_.write_file(f.in0, bytes_of(serialize(h)));
    }

    GroupResult linear_group(const Path& dir, int g, std::int32_t min_free) {
        const GroupFiles f(dir, g);
        GroupHeader h;
        open_group(f, false, h);
        const std::int64_t end = h.write_offset + std::int64_t(data_.size());
        const bool full = end > ctx_.group_limit;
        if (full || (end > h.high_water && !space_left(dir, min_free))) {
            // Writing leaves the group: a record that a cut write left after the counted ones
            // goes now.
            io_.write_and_cut(f.in1, std::uint64_t(h.in1_count) * kFrameRecordSize, {});
            return {full ? kGroupFull : kNotWritten, h.valid};
        }
        append_frame(f, h, false);
        return {kWritten, h.valid};
    }

    // The group is left; answers the group where writing goes on. The steps are ordered so
    // that a write cut anywhere leaves files that read in order and that the next write mends:
    // - on to group g + 1: "csubdir.ind" records the move first, with the group's count as its
    //   ".in1" holds it (readers take a group before the current one from its ".in1" while it
    //   is there); then the group is rotated (finish_left_group ends a rotation cut short);
    // - on from group 1, the directory being left: "csubdir.ind" records the group's count
    //   without its older generation, and the group is rotated up to the rename. Its header
    //   still counts the renamed records as the current ones, so readers keep them the newest
    //   of the directory, until the directory step has recorded the moves in "cbufer.ind" and
    //   "csubdir.ind" and rewrites the header last (finish_left_directory ends a cut one).
    int leave_group(DirState& ds, const GroupFiles& f, int g, GroupHeader& h, bool full) {
        const int next = group_after(ds.dir, g, full);
        ds.index.group_count[std::size_t(g - 1)] = h.in1_count;
        if (next > g) {
            ds.index.current_group = next;
            write_dir_index(ds);
            rotate(f, h);
        } else {
            write_dir_index(ds);
            rename_records(f, h);
            ds.wrapped = g;
        }
        return next;
    }

    // A rotation up to the rename: the older generation dropped from the header, ".in1" cut to
    // its counted records, ".in2" deleted, ".in1" renamed to ".in2".
    void rename_records(const GroupFiles& f, GroupHeader& h) {
        if (h.in2_valid > 0) {
            h.valid -= h.in2_valid;
            h.in2_valid = 0;
            io_.write_file(f.in0, bytes_of(serialize(h)));
        }
        io_.write_and_cut(f.in1, std::uint64_t(h.in1_count) * kFrameRecordSize, {});
        io_.remove_file(f.in2);
        io_.rename_file(f.in1, f.in2);
    }

    void rotate(const GroupFiles& f, GroupHeader& h) {
        rename_records(f, h);
        h.in2_valid = h.in1_count;
        h.in1_count = 0;
        h.write_offset = 0;
        io_.write_file(f.in0, bytes_of(serialize(h)));
    }

    GroupResult cyclic_group(DirState& ds, int g, std::int32_t min_free) {
        const GroupFiles f(ds.dir, g);
        GroupHeader h;
        open_group(f, true, h);
        const std::int64_t end = h.write_offset + std::int64_t(data_.size());
        const bool full = end > ctx_.group_limit;
        if (full || (end > h.high_water && !space_left(ds.dir, min_free))) {
            const int next = leave_group(ds, f, g, h, full);
            return {full ? kGroupFull : kNotWritten, h.valid, next};
        }
        // Drop the older generation's records whose bytes the new frame overwrites, before
        // they are overwritten.
        const std::int64_t n2 = record_count(io_, f.in2);
        std::int64_t dropped = 0;
        while (h.in2_valid > 0) {
            std::array<std::uint8_t, kFrameRecordSize> raw{};
            const std::int64_t index = n2 - h.in2_valid;
            if (!io_.read_at(f.in2, std::uint64_t(index) * kFrameRecordSize, raw)) {
                break;
            }
            const auto rec = parse_frame_record(raw);
            if (!rec || rec->offset >= end) {
                break;
            }
            h.in2_valid -= 1;
            h.valid -= 1;
            ++dropped;
        }
        if (dropped > 0) {
            io_.write_file(f.in0, bytes_of(serialize(h)));
        }
        append_frame(f, h, true);
        return {kWritten, h.valid};
    }

    ArchiveContext& ctx_;
    ArchiveIo& io_;
    std::vector<std::uint8_t> data_;
    FrameRecord record_;
    Path index_path_;
    ArchIndex arch_;
};

} // namespace

std::int32_t ArchWriteFrame(ArchiveContext& ctx, const ArchFrame& frame) {
    return ctx.settings.cyclic ? ArchWriteCyclic(ctx, frame) : ArchWriteLinear(ctx, frame);
}

std::int32_t ArchWriteLinear(ArchiveContext& ctx, const ArchFrame& frame) {
    return Writer(ctx, frame).write_linear();
}

std::int32_t ArchWriteCyclic(ArchiveContext& ctx, const ArchFrame& frame) {
    return Writer(ctx, frame).write_cyclic();
}

namespace {

// The full name of a folder without a trailing separator; empty when it has none.
std::string full_folder_name(const Path& p) {
    const std::string name = p.string();
    std::string full(MAX_PATH, '\0');
    DWORD n = GetFullPathNameA(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameA(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    }
    full.resize(n < full.size() ? n : 0);
    while (full.size() > 1 && (full.back() == '\\' || full.back() == '/')) {
        full.pop_back();
    }
    return full;
}

// Whether two names reach the same folder, compared as the file system compares names.
bool same_folder(const Path& a, const Path& b) {
    const std::string x = full_folder_name(a);
    return !x.empty() && lstrcmpiA(x.c_str(), full_folder_name(b).c_str()) == 0;
}

} // namespace

void ArchClear(ArchiveContext& ctx, const std::function<void()>& after_clear) {
    ArchiveIo& io = *ctx.io;
    const Path program = enter_program_folder(ctx);
    auto remove = [&io](const Path& p) {
        try {
            io.remove_file(p);
        } catch (const ArchiveError&) {
            // A file that cannot be deleted is left; the rest is still cleared.
        }
    };
    remove(program / kArchIndexName);
    for (const std::string& name : ctx.settings.dirs) {
        if (name.empty()) {
            continue;
        }
        const Path dir = host_dir(name);
        if (!io.usable_directory(dir)) {
            continue;
        }
        remove(dir / kDirIndexName);
        for (int g = 1; g <= kGroupCount; ++g) {
            const GroupFiles f(dir, g);
            for (const Path* p : {&f.in0, &f.in1, &f.in2, &f.dat}) {
                remove(*p);
            }
        }
        // The program folder is where the clearing runs and is never removed itself.
        if (!same_folder(dir, program)) {
            io.remove_empty_directory(dir);
        }
    }
    if (after_clear) {
        after_clear();
    }
}

void ViewShiftPositions(ViewPositions* viewer, std::int64_t count) {
    if (!viewer || !viewer->visible || viewer->view_station != 0 || count <= 0) {
        return;
    }
    for (std::int64_t* p : {&viewer->cur_position, &viewer->search_low_pos,
                            &viewer->search_high_pos, &viewer->search_prev_pos}) {
        *p = std::max<std::int64_t>(*p - count, 0);
    }
}

} // namespace archive
