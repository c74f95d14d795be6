// The archive readers on hand-built archives: the numbering of positions in both layouts, the
// filters, the answer bodies, the position steps and damaged files.
#include "archive_fixture.h"

#include "archive/archive_search.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace archive::test {
namespace {

// One group of a hand-built archive; frames are numbered by their record's zone x.
struct HandGroup {
    // The directory number, counted from 1: build() adds this group's frames to dir_count[dir -
    // 1].
    int dir;
    // The group number, counted from 1: build() stores its count in group_count[group - 1] and
    // names its files with it.
    int group;
    // Frame ids of the ".in1" records, in file order; build() stores their data from offset 2000
    // in steps of 4.
    std::vector<int> in1;
    // Frame ids of the ".in2" records, in file order; build() stores their data from offset 0 in
    // steps of 4.
    std::vector<int> in2;
    // How many ".in2" records the header counts as valid. The group's valid count is this plus all
    // ".in1" records.
    int in2_valid = 0;
    bool in1_file = true; // false: no ".in1" (a rotated group)
};

// The record differs between frames only in offset, time and zone_x. Its length of 4 matches the
// four bytes put() stores at the offset. Camera 3 and station 0 lie inside the filter ranges, so
// the all-on filters pass it.
FrameRecord hand_record(int id, std::int64_t offset) {
    FrameRecord r;
    r.offset = offset;
    r.length = 4;
    r.jpeg = 0;
    r.quality = 50;
    r.time = 45000 + id;
    r.camera = 3;
    r.station = 0;
    r.alarm = 1;
    r.zone_x = id;
    r.zone_y = 1;
    r.zone_size = 2;
    r.bits_per_pixel = 8;
    return r;
}

// Builds archives file by file rather than through the writer, so each layout and each damaged
// file can be set exactly.
class ReaderTest : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        // Gives directory 2 a settings entry, so groups placed in directory 2 can be found.
        set_dir(2, "D2");
        // Switches every request, alarm and system entry on, so no hand record is filtered out.
        all.request.fill(true);
        all.alarm.fill(true);
        all.system.fill(true);
    }

    // Writes the archive: counts from the groups, current directory and groups as given.
    void build(int current_dir, std::map<int, int> current_group,
               const std::vector<HandGroup>& groups) {
        ArchIndex a;
        a.current_dir = current_dir;
        std::map<int, DirIndex> dirs;
        for (auto& [d, g] : current_group) {
            dirs[d].current_group = g;
        }
        for (const auto& hg : groups) {
            const Path dir = dir_path(hg.dir);
            // The data file is 4000 zero bytes. ".in2" data starts at 0 and ".in1" data at 2000,
            // so up to 500 records of each fit without overlapping.
            std::vector<std::uint8_t> in1, in2, dat(4000, 0);
            auto put = [&](std::vector<std::uint8_t>& file, int id, std::int64_t offset) {
                const auto rec = serialize(hand_record(id, offset));
                file.insert(file.end(), rec.begin(), rec.end());
                // The four stored bytes are the id's low byte, its high byte, then 0xAA and 0x55.
                // numbering() checks them to show the picture came from the right frame.
                const std::uint8_t bytes[4] = {std::uint8_t(id), std::uint8_t(id >> 8), 0xAA, 0x55};
                std::memcpy(&dat[std::size_t(offset)], bytes, 4);
            };
            for (std::size_t i = 0; i < hg.in2.size(); ++i) {
                put(in2, hg.in2[i], std::int64_t(i) * 4);
            }
            for (std::size_t i = 0; i < hg.in1.size(); ++i) {
                put(in1, hg.in1[i], 2000 + std::int64_t(i) * 4);
            }
            // Example: in1 {20, 21} with in2_valid 3 gives 2 + 3 = 5 valid frames.
            const std::int64_t valid = std::int64_t(hg.in1.size()) + hg.in2_valid;
            // The header holds the valid count, 4000 (the data file's length), the write offset
            // just past the last ".in1" frame, the ".in1" count and in2_valid.
            put_file(dir / group_file_name(hg.group, ".in0"),
                     serialize(GroupHeader{valid, 4000, 2000 + std::int64_t(hg.in1.size()) * 4,
                                           std::int64_t(hg.in1.size()), hg.in2_valid}));
            // A group built with in1_file false gets no ".in1", as a rotated group has none.
            if (hg.in1_file) {
                put_file(dir / group_file_name(hg.group, ".in1"), in1);
            }
            if (!hg.in2.empty()) {
                put_file(dir / group_file_name(hg.group, ".in2"), in2);
            }
            put_file(dir / group_file_name(hg.group, ".dat"), dat);
            // The group, directory and archive counts are all built from the same valid count, so
            // they agree; the damaged-file cases break that agreement on purpose.
            dirs[hg.dir].group_count[std::size_t(hg.group - 1)] = valid;
            a.dir_count[std::size_t(hg.dir - 1)] += valid;
            a.total += valid;
        }
        // Every directory named by a group or by current_group gets an index file, even one with
        // no groups.
        for (auto& [d, di] : dirs) {
            put_file(dir_path(d) / kDirIndexName, serialize(di));
        }
        put_file(program / kArchIndexName, serialize(a));
    }

    // The frame number at each position, read by the answer reader; -1 / -2 for those codes.
    std::vector<int> numbering(bool cyclic) {
        // Positions run from 0 to total - 1, where total comes from the archive index.
        const std::int64_t total = parse_arch_index(file_bytes(program / kArchIndexName)).total;
        std::vector<int> out;
        for (std::int64_t p = 0; p < total; ++p) {
            std::vector<std::uint8_t> body;
            const auto r =
                cyclic ? ArchAnswerCyclic(ctx, p, all, body) : ArchAnswerLinear(ctx, p, all, body);
            // A code other than kFound (-1 nothing read, -2 filtered out) goes into the list as it
            // is.
            if (r != kFound) {
                out.push_back(r);
                continue;
            }
            // The record starts at byte 18, after the 2-byte code, the 8-byte position and the
            // 8-byte percent.
            const auto rec = parse_frame_record(std::span(body).subspan(18, kFrameRecordSize));
            out.push_back(rec->zone_x);
            // The picture is the stored bytes of that frame.
            EXPECT_EQ(body.size(), 18 + kFrameRecordSize + 4 + 4);
            // Byte 18 + 57 + 4 follows the record (57 bytes) and the 4-byte length. It is the
            // first stored byte, the id's low byte; two bytes later comes the 0xAA marker.
            EXPECT_EQ(body[18 + 57 + 4], std::uint8_t(rec->zone_x));
            EXPECT_EQ(body[18 + 57 + 6], 0xAA);
        }
        return out;
    }

    // Filters with every entry on; set in SetUp().
    ArchFilters all;
};

TEST_F(ReaderTest, CyclicNeverWrappedReadsEverythingFromTheNewerPart) {
    build(1, {{1, 2}},
          {{1, 1, {}, {0, 1, 2}, 3, false}, // group 1 rotated: no .in1, read .in2 from the start
           {1, 2, {3, 4}, {}, 0}});
    // Directory 1's current group is 2. Rotated group 1 gives 0, 1, 2 from its ".in2", then group
    // 2's ".in1" gives 3, 4.
    EXPECT_EQ(numbering(true), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ReaderTest, CyclicWrappedStartsAtTheOldestValidRecordOfTheCurrentGroup) {
    // Group 1 took two new frames; 3 of its 10 older records are still valid (records 7..9).
    build(
        1, {{1, 1}},
        {{1, 1, {20, 21}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3}, {1, 2, {}, {10, 11, 12}, 3, false}});
    // Trace: current group 1 counts 2 + 3 valid, so only its last three ".in2" records (7, 8, 9)
    // are read. Group 2's three come next, then group 1's newer ".in1" frames 20 and 21: 8
    // positions.
    EXPECT_EQ(numbering(true), (std::vector<int>{7, 8, 9, 10, 11, 12, 20, 21}));
}

TEST_F(ReaderTest, CyclicTwoDirectories) {
    // Directory 1 is full and was left with group 1 current; writing goes on in directory 2,
    // whose older generation is still there. Directory 1's groups are in the newer part: a
    // group's frames are its ".in1" when that file exists, else its ".in2". An empty ".in1" in
    // a group that counts none is what an earlier build left where writing went on from group
    // 1; by the rule alone its frames would read as nothing, so it reads as if it were not
    // there. An ".in1" holding a record is the group's ".in1", however few it holds.
    const auto raw = serialize(hand_record(99, 3000));
    const struct {
        const char* what;
        bool present;                  // directory 1's c1.in1
        std::vector<std::uint8_t> in1; // its bytes
        std::vector<int> want;
    } cases[] = {
        {"no .in1", false, {}, {1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}},
        {"empty .in1 of an earlier build", true, {}, {1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15}},
        {".in1 with one record",
         true,
         {raw.begin(), raw.end()},
         {1, 2, 3, 4, 5, 99, -1, -1, 13, 14, 15}},
    };
    // Each case rebuilds the whole archive over the previous case's files.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Expected order for "no .in1": directory 2's current group 1 gives its last 2 valid
        // ".in2" records (1, 2), then group 2 gives 3, 4, 5. Directory 1's groups give 10 to 14,
        // and directory 2's ".in1" gives 15: 11 positions.
        build(2, {{1, 1}, {2, 1}},
              {{1, 1, {}, {10, 11, 12}, 3, false},
               {1, 2, {}, {13, 14}, 2, false},
               {2, 1, {15}, {0, 1, 2}, 2},
               {2, 2, {}, {3, 4, 5}, 3, false}});
        const Path in1 = dir_path(1) / "c1.in1";
        // Drops the c1.in1 a previous case may have left, since build() does not remove files.
        std::filesystem::remove(in1);
        if (c.present) {
            put_file(in1, c.in1);
            // The header counts what the file holds.
            const std::int64_t n = std::int64_t(c.in1.size() / kFrameRecordSize);
            // With one record, the header says 4 valid, yet the directory index still counts 3.
            // Group 1's positions therefore read 99 and then two positions past its only record
            // (-1, -1).
            put_file(dir_path(1) / "c1.in0", serialize(GroupHeader{3 + n, 4000, 0, n, 3}));
        }
        // The data of frame 99.
        auto dat = file_bytes(dir_path(1) / "c1.dat");
        // Stores frame 99's four bytes at 3000, so numbering()'s picture checks pass.
        std::copy_n(std::array<std::uint8_t, 4>{99, 0, 0xAA, 0x55}.begin(), 4, dat.begin() + 3000);
        put_file(dir_path(1) / "c1.dat", dat);
        EXPECT_EQ(numbering(true), c.want);
    }
}

TEST_F(ReaderTest, CyclicCurrentGroupWithoutIn1IsAllOlder) {
    // The directory wrapped and writing goes on from group 1, not written since: group 1's
    // frames, rotated, are the oldest, before group 2's.
    build(1, {{1, 1}}, {{1, 1, {}, {10, 11, 12}, 3, false}, {1, 2, {}, {13, 14}, 2, false}});
    // Group 1 is current but has no ".in1", so its three rotated frames lead, before group 2's 13
    // and 14.
    EXPECT_EQ(numbering(true), (std::vector<int>{10, 11, 12, 13, 14}));
}

TEST_F(ReaderTest, LinearWalksDirectoriesThenGroups) {
    build(2, {{1, 2}, {2, 1}}, {{1, 1, {0, 1}, {}, 0}, {1, 2, {2}, {}, 0}, {2, 1, {3, 4}, {}, 0}});
    // The linear layout reads directories in number order and each directory's groups in order,
    // whichever one is current.
    EXPECT_EQ(numbering(false), (std::vector<int>{0, 1, 2, 3, 4}));
    // The same directory without its settings entry reads as nothing.
    ctx.settings.dirs[1].clear();
    EXPECT_EQ(numbering(false), (std::vector<int>{0, 1, 2, -1, -1}));
}

TEST_F(ReaderTest, DamagedFilesReadAsNothing) {
    struct Case {
        const char* what;
        std::function<void(const Path& program)> damage;
        std::vector<int> want;
    };
    // Replaces the second record of c1.in1 (bytes kFrameRecordSize onward) with one whose offset
    // and length are given, so only position 1 is damaged.
    auto rewrite_record = [](const Path& program, std::int64_t offset, std::int64_t length) {
        auto rec = hand_record(1, offset);
        rec.length = length;
        const Path p = program / "c1.in1";
        auto bytes = file_bytes(p);
        const auto raw = serialize(rec);
        std::copy(raw.begin(), raw.end(), bytes.begin() + kFrameRecordSize);
        put_file(p, bytes);
    };
    const Case cases[] = {
        {"length past the data file",
         [&](const Path& program) { rewrite_record(program, 3990, 11); },
         {0, -1, 2}},
        {"huge length",
         [&](const Path& program) { rewrite_record(program, 0, 1'000'000'000'000'000); },
         {0, -1, 2}},
        {"negative offset",
         [&](const Path& program) { rewrite_record(program, -4, 4); },
         {0, -1, 2}},
        {"count past the records",
         [](const Path& program) {
             auto bytes = file_bytes(program / "c1.in1");
             // Keeps two whole records and 20 bytes of a third, while the header still counts
             // three.
             bytes.resize(2 * kFrameRecordSize + 20); // a cut third record
             put_file(program / "c1.in1", bytes);
         },
         {0, 1, -1}},
        {"header missing",
         [](const Path& program) { std::filesystem::remove(program / "c1.in0"); },
         {-1, -1, -1}},
        {"header inconsistent",
         [](const Path& program) {
             // It claims 5 valid while its ".in1" count 3 plus 0 ".in2" make 3, and it gives a
             // data length of 0.
             put_file(program / "c1.in0", serialize(GroupHeader{5, 0, 0, 3, 0}));
         },
         {-1, -1, -1}},
        {"data file missing",
         [](const Path& program) { std::filesystem::remove(program / "c1.dat"); },
         {-1, -1, -1}},
        {"directory index short",
         [](const Path& program) {
             // 100 zero bytes stand in place of the serialized directory index.
             put_file(program / kDirIndexName, std::vector<std::uint8_t>(100, 0));
         },
         {-1, -1, -1}},
        {"directory index with group 0",
         [](const Path& program) {
             DirIndex di;
             // Groups are counted from 1, so a current group of 0 is out of range.
             di.current_group = 0;
             di.group_count[0] = 3;
             put_file(program / kDirIndexName, serialize(di));
         },
         {-1, -1, -1}},
        {"total not the sum",
         [](const Path& program) {
             auto a = parse_arch_index(file_bytes(program / kArchIndexName));
             // The directory index still counts 3, so the total no longer equals the sum of the
             // counts.
             a.total = 2;
             put_file(program / kArchIndexName, serialize(a));
         },
         {}},
        {"current directory 11",
         [](const Path& program) {
             auto a = parse_arch_index(file_bytes(program / kArchIndexName));
             // Directory numbers index dir_count from 1, so 11 is past the range these tests use.
             a.current_dir = 11;
             put_file(program / kArchIndexName, serialize(a));
         },
         {}},
    };
    // Every damage case is run against both layouts, each on a freshly built single group with
    // frames 0, 1 and 2.
    for (bool cyclic : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (cyclic ? " cyclic" : " linear"));
            build(1, {{1, 1}}, {{1, 1, {0, 1, 2}, {}, 0}});
            c.damage(program);
            std::vector<int> got;
            for (std::int64_t p = 0; p < 3; ++p) {
                std::vector<std::uint8_t> body;
                const auto r = cyclic ? ArchAnswerCyclic(ctx, p, all, body)
                                      : ArchAnswerLinear(ctx, p, all, body);
                got.push_back(
                    r == kFound ? parse_frame_record(std::span(body).subspan(18, 57))->zone_x : r);
            }
            // An empty want means all three positions read as nothing.
            EXPECT_EQ(got, (c.want.empty() ? std::vector<int>{-1, -1, -1} : c.want));
        }
    }
}

TEST_F(ReaderTest, Filters) {
    struct Case {
        const char* what;
        int camera, station;
        bool alarm, manual;
        // Only this camera's request and alarm entries are set. The others keep ArchFilters'
        // defaults, and no case passes through them.
        int filter_camera; // 1..16, its request / alarm entries set as below
        bool request_on, alarm_on, system_on;
        bool pass;
    };
    const Case cases[] = {
        {"manual, request filter off", 3, 0, false, true, 3, false, true, true, false},
        {"manual, request filter on", 3, 0, false, true, 3, true, false, true, true},
        {"alarm, alarm filter on", 3, 0, true, false, 3, false, true, true, true},
        {"alarm, only the request filter", 3, 0, true, false, 3, true, false, true, false},
        {"neither kind", 3, 0, false, false, 3, true, true, true, false},
        {"remote station filtered out", 3, 4, true, true, 3, true, true, false, false},
        {"another camera's filter", 3, 0, true, true, 4, true, true, true, false},
        {"camera 0", 0, 0, true, true, 1, true, true, true, false},
        {"camera 17", 17, 0, true, true, 16, true, true, true, false},
        {"station 21", 3, 21, true, true, 3, true, true, true, false},
        {"station -1", 3, -1, true, true, 3, true, true, true, false},
    };
    for (const auto& c : cases) {
        FrameRecord r;
        r.camera = c.camera;
        r.station = c.station;
        r.alarm = c.alarm;
        r.manual = c.manual;
        ArchFilters f;
        // Filters are indexed by camera - 1, so filter_camera must be 1..16 to stay in range.
        f.request[std::size_t(c.filter_camera - 1)] = c.request_on;
        f.alarm[std::size_t(c.filter_camera - 1)] = c.alarm_on;
        // Stations outside 0..20 set station 0's entry, which keeps the index in range. Such
        // frames are expected to fail anyway.
        const int station = c.station >= 0 && c.station <= 20 ? c.station : 0;
        f.system[std::size_t(station)] = c.system_on;
        EXPECT_EQ(passes_filters(r, f), c.pass) << c.what;
    }
}

TEST_F(ReaderTest, AnswerBodiesByteForByte) {
    build(1, {{1, 1}}, {{1, 1, {9}, {}, 0}});
    const auto record = serialize(hand_record(9, 2000));
    // Codes are 2 bytes and positions 8 bytes, both least significant byte first.
    auto header = [](std::int16_t code, std::int64_t pos) {
        std::vector<std::uint8_t> b;
        for (int i = 0; i < 2; ++i) {
            b.push_back(std::uint8_t(std::uint16_t(code) >> (8 * i)));
        }
        for (int i = 0; i < 8; ++i) {
            b.push_back(std::uint8_t(std::uint64_t(pos) >> (8 * i)));
        }
        return b;
    };
    std::vector<std::uint8_t> want = header(0, 0);
    // The percent is a double sent as its 8 raw bytes, least significant first. Position 0 gives
    // 0.0 here, as position 2 of 4 gives 50 in the local reader test.
    const auto pct = std::bit_cast<std::uint64_t>(0.0);
    for (int i = 0; i < 8; ++i) {
        want.push_back(std::uint8_t(pct >> (8 * i)));
    }
    want.insert(want.end(), record.begin(), record.end());
    // The 4-byte length 4 comes next, then the stored bytes of frame 9.
    want.insert(want.end(), {4, 0, 0, 0, 9, 0, 0xAA, 0x55});

    // The reader appends, so the leading 0xEE must stay first.
    std::vector<std::uint8_t> body = {0xEE}; // the body is appended to what is there
    EXPECT_EQ(ArchAnswerLinear(ctx, 0, all, body), kFound);
    want.insert(want.begin(), 0xEE);
    EXPECT_EQ(body, want);

    // Filtered out: code -2, position, percent and the record, no picture.
    ArchFilters none;
    body.clear();
    EXPECT_EQ(ArchAnswerCyclic(ctx, 0, none, body), kFilteredOut);
    std::vector<std::uint8_t> want2 = header(-2, 0);
    // Skipping the 0xEE and the 10-byte header, 8 + 57 bytes cover the percent and the record.
    want2.insert(want2.end(), want.begin() + 11, want.begin() + 11 + 8 + 57);
    EXPECT_EQ(body, want2);

    // Nothing read: code -1 and the position only, 10 bytes.
    body.clear();
    // Position 5 lies past the one-frame archive, and -1 lies below position 0. Each gets only the
    // 10-byte header.
    EXPECT_EQ(ArchAnswerLinear(ctx, 5, all, body), kNothingRead);
    EXPECT_EQ(body, header(-1, 5));
    body.clear();
    EXPECT_EQ(ArchAnswerCyclic(ctx, -1, all, body), kNothingRead);
    EXPECT_EQ(body, header(-1, -1));
}

TEST_F(ReaderTest, LocalReaderDeliversRecordPercentAndPicture) {
    ctx.settings.cyclic = false;
    width = 32;
    height = 16;
    for (int id = 0; id < 4; ++id) {
        ASSERT_EQ(write(id), kWritten);
    }
    Picture pic;
    FrameRecord rec;
    double percent = -1;
    ASSERT_EQ(ArchReadLinear(ctx, 2, all, &pic, &rec, &percent), kFound);
    EXPECT_EQ(rec.zone_x, 2);
    // Position 2 of 4 frames gives 50 percent.
    EXPECT_DOUBLE_EQ(percent, 50.0);
    EXPECT_EQ(pic.bgr, id_picture(2, 32, 16).bgr);

    // Filtered out: record and percent, picture untouched.
    ArchFilters no_alarm = all;
    // Turns off the alarm entry for this frame's camera. Since this read is expected to be
    // filtered out, the frame must pass no other entry.
    no_alarm.alarm[std::size_t(rec.camera - 1)] = false;
    Picture untouched;
    ASSERT_EQ(ArchReadLinear(ctx, 2, no_alarm, &untouched, &rec, &percent), kFilteredOut);
    EXPECT_EQ(rec.zone_x, 2);
    EXPECT_EQ(untouched.width, 0);

    // A JPEG flag on bytes that are no JPEG: the answer still carries them, the viewer gets -1.
    auto in1 = file_bytes(program / "c1.in1");
    // Sets byte 16 of the third record, the flag the comment above calls the JPEG flag.
    in1[2 * kFrameRecordSize + 16] = 1;
    put_file(program / "c1.in1", in1);
    EXPECT_EQ(ArchReadLinear(ctx, 2, all, &pic, &rec, &percent), kNothingRead);
    std::vector<std::uint8_t> body;
    EXPECT_EQ(ArchAnswerLinear(ctx, 2, all, body), kFound);
}

TEST_F(ReaderTest, EmptyArchiveAndPositionSteps) {
    ArchFilters f = all;
    Picture pic;
    FrameRecord rec;
    double percent;
    EXPECT_EQ(ArchReadCyclic(ctx, 0, f, &pic, &rec, &percent), kNothingRead);
    // With no archive index, every step returns the position it was given.
    EXPECT_EQ(ArchNextPos(ctx, 41), 41); // no index: unchanged
    EXPECT_EQ(ArchPrevPos(ctx, 41), 41);
    EXPECT_EQ(ArchLastPos(ctx, 41), 41);
    EXPECT_EQ(ArchPercentPos(ctx, 41, 50), 41);

    // A zeroed index has total 0, so every step lands on 0.
    put_file(program / kArchIndexName, serialize(ArchIndex{}));
    EXPECT_EQ(ArchReadLinear(ctx, 0, f, &pic, &rec, &percent), kNothingRead);
    EXPECT_EQ(ArchNextPos(ctx, 41), 0);
    EXPECT_EQ(ArchPrevPos(ctx, 41), 0);
    EXPECT_EQ(ArchLastPos(ctx, 41), 0);

    ArchIndex eleven;
    eleven.total = 11;
    eleven.dir_count[0] = 11;
    put_file(program / kArchIndexName, serialize(eleven));
    struct Case {
        std::int64_t (*step)(const ArchiveContext&, std::int64_t);
        std::int64_t from, want;
    };
    // With 11 frames, positions run 0..10. Steps clamp into that range, so INT64_MAX goes to 10
    // and INT64_MIN to 0 without overflowing.
    for (const Case c :
         {Case{ArchNextPos, 3, 4}, Case{ArchNextPos, 10, 10}, Case{ArchNextPos, -7, 0},
          Case{ArchNextPos, INT64_MAX, 10}, Case{ArchPrevPos, 3, 2}, Case{ArchPrevPos, 0, 0},
          Case{ArchPrevPos, 50, 10}, Case{ArchPrevPos, INT64_MIN, 0}, Case{ArchLastPos, 0, 10}}) {
        EXPECT_EQ(c.step(ctx, c.from), c.want) << c.from;
    }
    for (const auto& [percent, want] : std::vector<std::pair<double, std::int64_t>>{
             {50, 5}, {100, 10}, {-3, 0}, {250, 10}, {99.99, 9}, {std::nan(""), 0}}) {
        EXPECT_EQ(ArchPercentPos(ctx, 3, percent), want) << percent;
    }
}

} // namespace
} // namespace archive::test
