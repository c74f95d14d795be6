/*
 * Implements the archive tests' support: host file helpers, pictures that carry a frame number,
 * CuttingIo, and ArchiveTest's setup, writing, read-back and invariant check. Frames go through
 * ArchWriteFrame, built from pixels and sizes that write stores in the fixture's maps. read_all
 * later takes each record's zone_x as the frame number and looks up its size to rebuild the
 * expected picture, so every frame read must have been written through write. expect_invariants
 * reads the archive index, each directory index and each group's header and record files straight
 * from the host, bypassing the archive code.
 */
#include "archive_fixture.h"

#include <cstdlib>
#include <fstream>
#include <set>

namespace archive::test {

// A missing or unreadable file yields an empty vector, the same as an empty file.
std::vector<std::uint8_t> file_bytes(const Path& p) {
    auto b = host_io().read_file(p);
    return b ? *b : std::vector<std::uint8_t>{};
}

// Parent folders are made first, so a test can plant a file where the archive has made no
// directory yet.
void put_file(const Path& p, std::span<const std::uint8_t> bytes) {
    std::filesystem::create_directories(p.parent_path());
    host_io().write_file(p, bytes);
}

std::map<std::string, std::vector<std::uint8_t>> snapshot(const Path& root) {
    std::map<std::string, std::vector<std::uint8_t>> out;
    if (!std::filesystem::exists(root)) {
        return out;
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            out[std::filesystem::relative(e.path(), root).string()] = file_bytes(e.path());
        }
    }
    return out;
}

// Each byte mixes id, index and row, cut to 8 bits: id 2, w 16, i 17 (row 1) gives 74 + 85 + 11 =
// 170.
std::vector<std::uint8_t> id_pixels(int id, int w, int h) {
    std::vector<std::uint8_t> px(std::size_t(w) * h);
    for (std::size_t i = 0; i < px.size(); ++i) {
        px[i] = std::uint8_t(id * 37 + i * 5 + (i / std::size_t(w)) * 11);
    }
    return px;
}

// Rows are taken from the last source row up (output row y reads row h-1-y), and each value fills
// all three BGR channels.
Picture id_picture(int id, int w, int h) {
    const auto px = id_pixels(id, w, h);
    Picture pic;
    pic.width = w;
    pic.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = px[std::size_t(h - 1 - y) * w + x];
            pic.bgr.insert(pic.bgr.end(), {v, v, v});
        }
    }
    return pic;
}

// Post-increment compares the count before this call: with cut_at 2 the third change is cut and
// every later one passes; a negative cut_at never matches, since changes starts at 0 and only
// grows.
bool CuttingIo::cut_now() {
    return changes++ == cut_at;
}

// Reads are not changes and never move the count toward cut_at.
std::optional<std::vector<std::uint8_t>> CuttingIo::read_file(const Path& p) {
    return host_io().read_file(p);
}
std::optional<std::uint64_t> CuttingIo::file_size(const Path& p) {
    return host_io().file_size(p);
}
bool CuttingIo::read_at(const Path& p, std::uint64_t offset, std::span<std::uint8_t> out) {
    return host_io().read_at(p, offset, out);
}
bool CuttingIo::usable_directory(const Path& p) {
    return host_io().usable_directory(p);
}
// A cut write of 512 bytes or less leaves the file as it was; only larger ones land half their
// bytes before the throw.
void CuttingIo::write_file(const Path& p, std::span<const std::uint8_t> bytes) {
    if (cut_now()) {
        if (bytes.size() > 512) { // a torn multi-sector write: the first half is new
            host_io().write_at(p, 0, bytes.first(bytes.size() / 2), DataWrite::Buffered);
        }
        throw Cut{};
    }
    host_io().write_file(p, bytes);
}
void CuttingIo::write_at(const Path& p, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                         DataWrite mode) {
    if (cut_now()) {
        // A cut write_at lands the first half of its bytes, rounded down, with the caller's mode:
        // 100 bytes leave 50.
        host_io().write_at(p, offset, bytes.first(bytes.size() / 2), mode);
        throw Cut{};
    }
    host_io().write_at(p, offset, bytes, mode);
}
void CuttingIo::write_and_cut(const Path& p, std::uint64_t offset,
                              std::span<const std::uint8_t> bytes) {
    if (cut_now()) {
        // The host's write_and_cut is not reached on a cut: only a buffered half write happens.
        host_io().write_at(p, offset, bytes.first(bytes.size() / 2), DataWrite::Buffered);
        throw Cut{};
    }
    host_io().write_and_cut(p, offset, bytes);
}
bool CuttingIo::remove_file(const Path& p) {
    // A cut removal, rename or directory change does nothing before throwing.
    if (cut_now()) {
        throw Cut{};
    }
    return host_io().remove_file(p);
}
void CuttingIo::rename_file(const Path& from, const Path& to) {
    if (cut_now()) {
        throw Cut{};
    }
    host_io().rename_file(from, to);
}
bool CuttingIo::create_directories(const Path& p) {
    if (cut_now()) {
        throw Cut{};
    }
    return host_io().create_directories(p);
}
bool CuttingIo::remove_empty_directory(const Path& p) {
    if (cut_now()) {
        throw Cut{};
    }
    return host_io().remove_empty_directory(p);
}

void ArchiveTest::SetUp() {
    program = tmp.path() / "Prog";
    std::filesystem::create_directories(program);
    ctx.program_dir = program.string();
    ctx.settings.dirs[0] = program.string();
    // The lambda reads fixed_space at each call, so a test may change it, or empty it, after
    // SetUp.
    ctx.free_space = [this](const Path&) { return fixed_space; };
    // Each call moves the clock on by one second (1/86400 of a day), so successive frames get
    // distinct, rising times.
    ctx.local_time = [this] {
        clock += 1.0 / 86400.0;
        return clock;
    };
}

// d is 1-based; the folder itself is not created here.
void ArchiveTest::set_dir(int d, const std::string& sub) {
    ctx.settings.dirs[std::size_t(d - 1)] = (tmp.path() / sub).string();
}

void ArchiveTest::use_filling_disk(std::int64_t cap) {
    // Only .dat files directly in the directory count; any other file there is ignored.
    ctx.free_space = [cap](const Path& dir) -> std::optional<DiskSpace> {
        std::int64_t used = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().extension() == ".dat") {
                used += std::int64_t(e.file_size());
            }
        }
        // E.g. cap 5000 with 3000 bytes of .dat gives 15,000,000 free of 100,000,000; free hits 0
        // once used exceeds cap by 13,000 bytes.
        const std::int64_t free = std::max<std::int64_t>(0, 13'000'000 + (cap - used) * 1000);
        return DiskSpace{std::uint64_t(free), 100'000'000};
    };
}

ArchFrame ArchiveTest::frame(int id) const {
    ArchFrame f;
    // at() throws for an id that write has not stored, so frame must follow write.
    f.pixels = pixels.at(id);
    f.width = sizes.at(id).first;
    f.height = sizes.at(id).second;
    f.bits_per_pixel = 8;
    f.jpeg = false;
    f.quality = 80;
    f.camera = 1 + id % 16;
    f.station = 0;
    f.alarm = true;
    f.zone_x = id;
    f.zone_y = 500;
    f.zone_size = 1000;
    return f;
}

std::int32_t ArchiveTest::write(int id) {
    // Uses the fixture's current width and height, so a test can change the size between writes.
    pixels[id] = id_pixels(id, width, height);
    sizes[id] = {width, height};
    return ArchWriteFrame(ctx, frame(id));
}

std::vector<int> ArchiveTest::read_all() {
    ArchFilters all;
    all.request.fill(true);
    all.alarm.fill(true);
    all.system.fill(true);
    std::vector<int> ids;
    // Without an archive index nothing is read and the list stays empty.
    const auto index = host_io().read_file(program / kArchIndexName);
    if (!index) {
        return ids;
    }
    const std::int64_t total = parse_arch_index(*index).total;
    for (std::int64_t p = 0; p < total; ++p) {
        Picture pic;
        FrameRecord rec;
        // Starting at -1 makes a reader that never sets the percentage fail the check below.
        double percent = -1;
        const auto r = ctx.settings.cyclic ? ArchReadCyclic(ctx, p, all, &pic, &rec, &percent)
                                           : ArchReadLinear(ctx, p, all, &pic, &rec, &percent);
        if (r != kFound) {
            // A position not found stays in the list as -1, keeping list indexes equal to
            // positions.
            ids.push_back(-1);
            continue;
        }
        const auto size = sizes.find(rec.zone_x);
        if (size == sizes.end()) {
            ADD_FAILURE() << "frame " << rec.zone_x << " was never written";
            ids.push_back(-1);
            continue;
        }
        const Picture want = id_picture(rec.zone_x, size->second.first, size->second.second);
        EXPECT_EQ(pic.width, want.width);
        EXPECT_EQ(pic.height, want.height);
        EXPECT_EQ(pic.bgr, want.bgr) << "picture of frame " << rec.zone_x << " at " << p;
        // E.g. position 3 of a total of 12 must report 25 percent.
        EXPECT_DOUBLE_EQ(percent, double(p) * 100.0 / double(total));
        ids.push_back(rec.zone_x);
    }
    return ids;
}

void ArchiveTest::expect_invariants() {
    const auto index = host_io().read_file(program / kArchIndexName);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->size(), kArchIndexSize);
    const ArchIndex a = parse_arch_index(*index);
    ASSERT_TRUE(valid_for_reading(a)) << "total is the sum of the directory counts";
    // Directories are 1-based here and 0-based in the arrays; an unset directory must count
    // nothing.
    for (int d = 1; d <= kDirCount; ++d) {
        const std::string& name = ctx.settings.dirs[std::size_t(d - 1)];
        if (name.empty()) {
            EXPECT_EQ(a.dir_count[std::size_t(d - 1)], 0);
            continue;
        }
        const auto dbytes = host_io().read_file(dir_path(d) / kDirIndexName);
        if (!dbytes) {
            EXPECT_EQ(a.dir_count[std::size_t(d - 1)], 0) << "directory " << d;
            continue;
        }
        if (dbytes->size() < kDirIndexSize) {
            // Cut while being created: readers skip it, the next write there starts it anew.
            EXPECT_EQ(a.dir_count[std::size_t(d - 1)], 0) << "directory " << d;
            continue;
        }
        ASSERT_EQ(dbytes->size(), kDirIndexSize);
        const DirIndex di = parse_dir_index(*dbytes);
        ASSERT_TRUE(valid_for_reading(di));
        std::int64_t sum = 0;
        const Path dir = dir_path(d);
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            names.insert(e.path().filename().string());
        }
        // Each group's count in the directory index must equal its header's valid count and adds
        // to the directory's sum checked at the end.
        for (int g = 1; g <= kGroupCount; ++g) {
            const std::int64_t count = di.group_count[std::size_t(g - 1)];
            sum += count;
            // A group without a header file must count nothing.
            if (!names.count(group_file_name(g, ".in0"))) {
                EXPECT_EQ(count, 0) << "directory " << d << " group " << g;
                continue;
            }
            const auto hb = host_io().read_file(dir / group_file_name(g, ".in0"));
            ASSERT_TRUE(hb);
            const GroupHeader h = parse_group_header(*hb);
            EXPECT_TRUE(valid_for_reading(h)) << "valid = .in1 records + valid .in2 records";
            EXPECT_EQ(count, h.valid) << "directory " << d << " group " << g;
            const auto in1 = file_bytes(dir / group_file_name(g, ".in1"));
            const auto in2 = file_bytes(dir / group_file_name(g, ".in2"));
            if (ctx.settings.cyclic && (d != a.current_dir || g != di.current_group)) {
                // A group is rotated as writing leaves it: a reader that takes a group's
                // frames from its ".in1" whenever that file exists finds them.
                EXPECT_FALSE(names.count(group_file_name(g, ".in1")))
                    << "directory " << d << " group " << g << " left with an .in1";
            }
            // A group the writer left at a wrap by a write cut before it rewrote the header: no
            // ".in1", the renamed records at the end of ".in2" still counted as ".in1" ones.
            const bool renamed =
                ctx.settings.cyclic && h.in1_count > 0 && !names.count(group_file_name(g, ".in1"));
            // In a renamed group the last in1_count records of .in2 are the kept ones; otherwise
            // the header's valid .in2 count is.
            const std::int64_t in2_kept = renamed ? h.in1_count : h.in2_valid;
            if (renamed) {
                EXPECT_EQ(h.in2_valid, 0);
            } else if (allow_record_tails) {
                EXPECT_GE(std::int64_t(in1.size() / kFrameRecordSize), h.in1_count);
            } else {
                EXPECT_EQ(in1.size() % kFrameRecordSize, 0u);
                EXPECT_EQ(std::int64_t(in1.size() / kFrameRecordSize), h.in1_count);
            }
            // .in2 may hold older records before the kept ones, so only its tail is checked.
            EXPECT_LE(in2_kept, std::int64_t(in2.size() / kFrameRecordSize));
            EXPECT_LE(h.write_offset, ctx.group_limit);
            const auto dat_size = host_io().file_size(dir / group_file_name(g, ".dat"));
            // Records of one file in writing order, inside the data file and the limit.
            auto check = [&](const std::vector<std::uint8_t>& file, std::int64_t first,
                             std::int64_t n) {
                // Records must rise in offset without overlapping; the first may start anywhere
                // from 0.
                std::int64_t prev_end = -1;
                for (std::int64_t i = first; i < n; ++i) {
                    const auto rec = *parse_frame_record(std::span(file).subspan(
                        std::size_t(i) * kFrameRecordSize, kFrameRecordSize));
                    EXPECT_GE(rec.offset, prev_end < 0 ? 0 : prev_end);
                    prev_end = rec.offset + rec.length;
                    EXPECT_LE(prev_end, ctx.group_limit);
                    // ASSERT here returns only from the lambda, so the other groups are still
                    // checked.
                    ASSERT_TRUE(dat_size);
                    EXPECT_LE(prev_end, std::int64_t(*dat_size));
                }
            };
            if (!renamed) {
                check(in1, 0, h.in1_count);
            }
            const std::int64_t n2 = std::int64_t(in2.size() / kFrameRecordSize);
            // n2 - in2_kept selects the last in2_kept whole records of .in2.
            check(in2, n2 - in2_kept, n2);
        }
        // The archive index's count for the directory must equal the sum of its group counts.
        EXPECT_EQ(a.dir_count[std::size_t(d - 1)], sum) << "directory " << d;
    }
}

} // namespace archive::test
