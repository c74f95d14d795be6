// Two real stations as processes on 127.0.0.1, each listening on its own port with link 1 to
// the other. A's stored configuration has four windows showing B's cameras (two raw, two JPEG):
// A's pictures show B's camera numbers and change while B runs; killing B stops them (the
// windows of a broken link are cleared); a restarted B brings live pictures back.
#include "network_stations.h"
#include "station_process.h"
#include "station_rig.h"

#include "file_text.h"
#include "temp_dir.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace station {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace nettest;
using tolm_test::ReadText;

TEST(NetworkProcess, RemoteWindowsShowThePeersCamerasUntilItDiesAndAgainOnceItIsBack) {
    const tolm_test::TempDir temp("tolm-netrun");
    const std::vector<int> ports = FreePorts(2);
    ASSERT_EQ(ports.size(), 2u);
    const int port_a = ports[0];
    const int port_b = ports[1];
    const Station a = Prepare(temp / "a", " --remote 1", port_a, {port_b});
    const Station b = Prepare(temp / "b", "", port_b, {port_a});
    ASSERT_FALSE(HasFailure());

    // A's pictures: five while B runs, two after B is killed, six after B is back. The times
    // are generous: under the sanitizers a start takes several seconds. On a loaded machine a
    // link may break and come back meanwhile, so each live phase needs one pair of pictures in
    // a row that show B's cameras and differ.
    const std::vector<int> times{8000,  9000,  10000, 11000, 12000, 18000, 19000,
                                 30000, 31000, 32000, 33000, 34000, 35000};
    constexpr std::size_t kFirstDead = 5;
    constexpr std::size_t kFirstBack = 7;
    std::string at;
    for (const int t : times) {
        at += (at.empty() ? "" : ",") + std::to_string(t);
    }
    const fs::path shot = temp / "a.png";
    const fs::path list = temp / "a.txt";
    const fs::path err_a = temp / "a-err.txt";
    const fs::path err_b = temp / "b-err.txt";
    const fs::path err_b2 = temp / "b2-err.txt";
    {
        auto station_b = std::make_unique<test::StationProcess>(b.program, b.root, err_b, 0);
        ASSERT_TRUE(station_b->started());
        test::StationProcess station_a(a.program, a.root, err_a, times.back() + 1500,
                                       {"TOLM_SCREENSHOT=" + shot.string(),
                                        "TOLM_SCREENSHOT_WINDOWS=" + list.string(),
                                        "TOLM_SCREENSHOT_MS=" + at});
        ASSERT_TRUE(station_a.started());
        std::this_thread::sleep_for(14s);
        ASSERT_TRUE(station_b->running()) << ReadText(err_b);
        station_b->kill();
        std::this_thread::sleep_for(6s);
        station_b = std::make_unique<test::StationProcess>(b.program, b.root, err_b2, 0);
        ASSERT_TRUE(station_b->started());
        ASSERT_EQ(station_a.wait(60s), 0) << ReadText(err_a);
        EXPECT_TRUE(station_b->running()) << ReadText(err_b2);
    }
    // A's pictures, kept to be looked at.
    fs::create_directories(TOLM_SCREENSHOT_DIR);
    for (std::size_t i = 1; i <= times.size(); ++i) {
        const std::string name = "a-" + std::to_string(i) + ".png";
        if (fs::exists(temp / name)) {
            fs::copy_file(temp / name, fs::path(TOLM_SCREENSHOT_DIR) / ("network_process_" + name),
                          fs::copy_options::overwrite_existing);
        }
    }
    std::vector<Shot> shots;
    for (std::size_t i = 1; i <= times.size(); ++i) {
        const std::string n = "-" + std::to_string(i);
        shots.push_back(ReadShot(temp / ("a" + n + ".png"), temp / ("a" + n + ".txt")));
    }
    const std::vector<int> want(rig::kCameraOfChip.begin(), rig::kCameraOfChip.end());
    const std::string log = ReadText(err_a) + ReadText(err_b) + ReadText(err_b2);
    // Pictures i and i + 1 show B's cameras and every window changed between them.
    const auto live_pair = [&](std::size_t i) {
        if (shots[i].cameras != want || shots[i + 1].cameras != want) {
            return false;
        }
        for (std::size_t w = 0; w < want.size(); ++w) {
            if (shots[i].panels[w] == shots[i + 1].panels[w]) {
                return false;
            }
        }
        return true;
    };
    const auto any_live_pair = [&](std::size_t from, std::size_t to) {
        std::ostringstream seen;
        for (std::size_t i = from; i + 1 < to; ++i) {
            if (live_pair(i)) {
                return std::string();
            }
        }
        for (std::size_t i = from; i < to; ++i) {
            seen << "picture " << i + 1 << ":";
            for (const int c : shots[i].cameras) {
                seen << " " << c;
            }
            seen << "\n";
        }
        return seen.str();
    };
    EXPECT_EQ(any_live_pair(0, kFirstDead), "") << log;
    EXPECT_EQ(any_live_pair(kFirstBack, shots.size()), "") << log;
    const Shot& dead1 = shots[kFirstDead];
    const Shot& dead2 = shots[kFirstDead + 1];
    ASSERT_EQ(dead1.panels.size(), want.size());
    ASSERT_EQ(dead2.panels.size(), want.size());
    for (std::size_t w = 0; w < want.size(); ++w) {
        EXPECT_EQ(dead1.panels[w], dead2.panels[w]) << "window " << w + 1 << " changes "
                                                    << "while B is dead";
    }
}

} // namespace
} // namespace station
