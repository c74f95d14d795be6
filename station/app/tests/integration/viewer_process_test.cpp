// Two real stations as processes on 127.0.0.1, each with its own system root and program
// folder, link 1 of each to the other. B's archive holds eight frames written with the
// station's own writer (alarm and manual recordings by turns). A's viewer browses it: the
// first frame, the end, one back, the start, the time search, the end with the request filter
// off; then B is killed and a request leaves A's controls off until the 10 s time-out. A's
// steps each wait for the one before (viewer_run.h); B dies when A's log says it is done.
#include "network_stations.h"
#include "station_process.h"

#include "archive/archive_context.h"
#include "archive/archive_writer.h"

#include "file_text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace station {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tolm_test::ReadText;

constexpr double kFirstTime = 46000.5;

// Frames 0..7 in `program`'s archive: camera 1 + i, even ones alarm, odd ones manual, one
// second apart, 64 x 48 grey checkerboards lighter with i, and i in the zone's x.
void WriteArchive(const fs::path& program) {
    archive::ArchiveState state;
    archive::ArchiveContext ctx{state};
    ctx.program_dir = program.string();
    ctx.settings.dirs[0] = program.string();
    int next = 0;
    ctx.local_time = [&next] { return kFirstTime + next / 86400.0; };
    for (int i = 0; i < 8; ++i) {
        next = i;
        // A checkerboard of 8-pixel squares, darker and lighter by frame.
        std::vector<std::uint8_t> pixels(64 * 48);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                pixels[std::size_t(y * 64 + x)] =
                    static_cast<std::uint8_t>(20 + i * 25 + ((x / 8 + y / 8) % 2) * 40);
            }
        }
        archive::ArchFrame f;
        f.pixels = pixels;
        f.width = 64;
        f.height = 48;
        f.bits_per_pixel = 8;
        f.jpeg = false;
        f.camera = 1 + i;
        f.alarm = i % 2 == 0;
        f.manual = i % 2 == 1;
        f.zone_x = i;
        f.zone_y = 500;
        f.zone_size = 200;
        ASSERT_EQ(archive::ArchWriteFrame(ctx, f), archive::kWritten);
    }
}

// "<tag> <position> <playing> <picture> <zone x> <ms>" lines by tag.
std::map<std::string, std::vector<long long>> ReadLog(const fs::path& file) {
    std::map<std::string, std::vector<long long>> lines;
    std::istringstream in(ReadText(file));
    std::string tag;
    long long position = 0, playing = 0, picture = 0, id = 0;
    long long ms = 0;
    while (in >> tag >> position >> playing >> picture >> id >> ms) {
        lines[tag] = {position, playing, picture, id, ms};
    }
    return lines;
}

// Reads the log until it has a line tagged `tag` or `limit` passed.
bool LogHas(const fs::path& file, const std::string& tag, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!ReadLog(file).count(tag)) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(ViewerProcess, AsViewerBrowsesBsArchiveAndComesBackWhenBDies) {
    const tolm_test::TempDir temp("tolm-viewrun");
    const std::vector<int> ports = nettest::FreePorts(2);
    ASSERT_EQ(ports.size(), 2u);
    // Configuration 1 without windows, link 1 of each to the other.
    const nettest::Station a = nettest::Prepare(temp / "a", "", ports[0], {ports[1]});
    const nettest::Station b = nettest::Prepare(temp / "b", "", ports[1], {ports[0]});
    WriteArchive(b.program);
    ASSERT_FALSE(HasFailure());

    // Each step waits for the one before: no step depends on how fast the stations start.
    const double frame3 = kFirstTime + 3 / 86400.0;
    const fs::path b_gone = temp / "b-gone";
    std::ostringstream steps;
    steps.precision(17);
    steps << "show,linked=1,station=1,idle,log=first,end,idle,log=end,back,idle,log=back,start,"
             "idle,log=start,"
          << "search=" << frame3 << ",idle,log=search,shot=" << (temp / "viewer.png").string()
          << ",requestoff,idle,end,idle,log=filtered,file=" << b_gone.string()
          << ",log=asked,end,log=waiting,idle,log=timeout,quit";
    const fs::path log = temp / "viewer.txt";
    const fs::path err_a = temp / "a-err.txt";
    const fs::path err_b = temp / "b-err.txt";
    {
        auto station_b = std::make_unique<test::StationProcess>(b.program, b.root, err_b, 0);
        ASSERT_TRUE(station_b->started());
        test::StationProcess station_a(
            a.program, a.root, err_a, 0,
            {"TOLM_VIEWER=" + steps.str(), "TOLM_VIEWER_LOG=" + log.string()});
        ASSERT_TRUE(station_a.started());
        // B serves A's viewer until its browsing is done; then B dies.
        const bool browsed = LogHas(log, "filtered", 150s);
        ASSERT_TRUE(station_b->running()) << ReadText(err_b);
        station_b->kill();
        std::ofstream(b_gone).put('\n');
        ASSERT_TRUE(browsed) << ReadText(log) << ReadText(err_a);
        ASSERT_EQ(station_a.wait(120s), 0) << ReadText(err_a);
    }
    fs::create_directories(TOLM_SCREENSHOT_DIR);
    if (fs::exists(temp / "viewer.png")) {
        fs::copy_file(temp / "viewer.png", fs::path(TOLM_SCREENSHOT_DIR) / "viewer_process.png",
                      fs::copy_options::overwrite_existing);
    }
    const auto lines = ReadLog(log);
    const std::string all = ReadText(log) + ReadText(err_a);
    using V = std::vector<long long>;
    const auto state = [&lines](const std::string& tag) {
        // position, playing, picture shown, frame number.
        return lines.count(tag) ? V(lines.at(tag).begin(), lines.at(tag).begin() + 4) : V{};
    };
    EXPECT_EQ(state("first"), (V{0, 0, 1, 0})) << all;
    EXPECT_EQ(state("end"), (V{7, 0, 1, 7})) << all;
    EXPECT_EQ(state("back"), (V{6, 0, 1, 6})) << all;
    EXPECT_EQ(state("start"), (V{0, 0, 1, 0})) << all;
    EXPECT_EQ(state("search"), (V{3, 0, 1, 3})) << all;
    // Only alarm recordings: the end (7, manual) steps back to 6.
    EXPECT_EQ(state("filtered"), (V{6, 0, 1, 6})) << all;
    // B is gone: the request leaves the controls off until its 10 s time-out.
    ASSERT_TRUE(lines.count("waiting") && lines.count("timeout")) << all;
    EXPECT_EQ(lines.at("waiting")[1], 1) << all;
    EXPECT_EQ(lines.at("timeout")[1], 0) << all;
    ASSERT_TRUE(lines.count("asked")) << all;
    const long long waited = lines.at("timeout")[4] - lines.at("asked")[4];
    EXPECT_GE(waited, 10000) << all;
    EXPECT_LT(waited, 60000) << all;
}

} // namespace
} // namespace station
