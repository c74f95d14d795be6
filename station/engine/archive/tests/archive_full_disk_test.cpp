// A linear archive on a disk that fills up and is freed again (the platform's small disk): every
// frame stored before stays readable, a frame that finds the disk full is not counted, whether
// the free-space rule turns it away or the disk refuses one of its writes halfway, and
// recording goes on in the same directory once there is room.
#include "archive_fixture.h"

#include "platform/small_disk.h"

#include <fstream>

namespace archive::test {
namespace {

constexpr std::uint64_t kDisk = 3'000'000;
constexpr std::uint64_t kFrame = 1206; // a 16 x 8 frame as a BMP

class FullDisk : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        ctx.settings.cyclic = false;
        ctx.free_space = host_free_space;
        platform::set_small_disk(program, kDisk);
    }
    void TearDown() override { platform::clear_small_disk(); }

    // Fills the disk from the outside until `room` bytes are left.
    void fill_leaving(std::uint64_t room) {
        const auto space = host_free_space(program);
        ASSERT_TRUE(space);
        ASSERT_GT(space->free_bytes, room);
        std::ofstream(filler(), std::ios::binary) << std::string(space->free_bytes - room, 'f');
        ASSERT_EQ(host_free_space(program)->free_bytes, room);
    }
    Path filler() const { return tmp.path() / "Prog" / "filler.bin"; }
};

TEST_F(FullDisk, NothingStoredIsLostAndRecordingGoesOnOnceFreed) {
    const struct {
        const char* what;
        std::uint64_t room; // left by the filler
        bool rule_says_full;
    } cases[] = {
        {"the free-space rule turns the frame away", 1'000'000, true},
        {"no room at all", 0, false},
        {"room for the frame's data but not its record", kFrame + 20, false},
    };
    int id = 0;
    std::vector<int> stored;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 3; ++k, ++id) {
            ASSERT_EQ(write(id), kWritten);
            stored.push_back(id);
        }
        fill_leaving(c.room);
        if (!c.rule_says_full) {
            // The station's rule would stop it first; a disk whose answer lags behind its writes
            // (another program filling it at the same time) is what lets the frame through.
            ctx.free_space = [](const Path&) { return DiskSpace{kDisk, kDisk}; };
        }
        for (int k = 0; k < 2; ++k, ++id) {
            if (c.rule_says_full) {
                EXPECT_EQ(write(id), kNotWritten);
            } else {
                EXPECT_THROW(write(id), ArchiveError);
            }
            EXPECT_EQ(read_all(), stored);
        }
        allow_record_tails = !c.rule_says_full;
        expect_invariants();
        std::filesystem::remove(filler());
        ctx.free_space = host_free_space;
        ASSERT_EQ(write(id), kWritten);
        stored.push_back(id++);
        EXPECT_EQ(read_all(), stored);
        allow_record_tails = false;
        expect_invariants();
        EXPECT_EQ(parse_arch_index(file_bytes(program / "cbufer.ind")).current_dir, 1);
    }
}

TEST_F(FullDisk, AnArchiveLeftOnAnUnsetDirectoryGoesOnInTheLastSetOne) {
    set_dir(3, "Third");
    for (int id = 0; id < 2; ++id) {
        ASSERT_EQ(write(id), kWritten);
    }
    ArchIndex a = parse_arch_index(file_bytes(program / "cbufer.ind"));
    a.current_dir = 10; // where a full archive used to stay
    put_file(program / "cbufer.ind", serialize(a));
    ASSERT_EQ(write(2), kWritten);
    EXPECT_EQ(read_all(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(parse_arch_index(file_bytes(program / "cbufer.ind")).current_dir, 3);
}

} // namespace
} // namespace archive::test
