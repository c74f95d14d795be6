// Two real stations as processes on 127.0.0.1, each listening on its own port with link 1 to
// the other. A's stored configuration has four windows showing B's cameras (two raw, two JPEG):
// for 15 s A's pictures show B's camera numbers and change; killing B stops them (the windows
// of a broken link are cleared); a restarted B brings live pictures back.
#include "network_stations.h"
#include "station_process.h"
#include "station_rig.h"

#include "file_text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace station {
namespace {

using namespace std::chrono_literals;
using namespace nettest;
using tolm_test::ReadText;

// A's pictures (ms after its start): seven over 15 s while B runs, two once B has been killed
// (after the seventh), six once B has been started again (after the ninth). The gaps are
// generous: under the sanitizers a start takes several seconds.
const std::vector<int> kLive{8000, 10500, 13000, 15500, 18000, 20500, 23000};
const std::vector<int> kDead{28000, 29000};
const std::vector<int> kBack{40000, 41000, 42000, 43000, 44000, 45000};

TEST(NetworkProcess, RemoteWindowsShowThePeersCamerasUntilItDiesAndAgainOnceItIsBack) {
    const tolm_test::TempDir temp("tolm-netrun");
    const std::vector<int> ports = FreePorts(2);
    ASSERT_EQ(ports.size(), 2u);
    const Station a = Prepare(temp / "a", " --remote 1", ports[0], {ports[1]});
    const Station b = Prepare(temp / "b", "", ports[1], {ports[0]});
    ASSERT_FALSE(HasFailure());

    std::vector<int> times = kLive;
    times.insert(times.end(), kDead.begin(), kDead.end());
    times.insert(times.end(), kBack.begin(), kBack.end());
    const std::size_t last_live = kLive.size();
    const std::size_t last_dead = last_live + kDead.size();
    const auto err_a = temp / "a-err.txt";
    const auto err_b = temp / "b-err.txt";
    const auto err_b2 = temp / "b2-err.txt";
    {
        auto station_b = std::make_unique<test::StationProcess>(b.program, b.root, err_b, 0);
        ASSERT_TRUE(station_b->started());
        // A's pictures count from its start: B is up by then.
        ASSERT_TRUE(WaitForListening(ports[1], 60s)) << ReadText(err_b);
        test::StationProcess station_a(a.program, a.root, err_a, times.back() + 1500,
                                       PictureEnv(temp.path(), "a", times));
        ASSERT_TRUE(station_a.started());
        ASSERT_TRUE(WaitForPicture(temp.path(), "a", last_live, 90s)) << ReadText(err_a);
        ASSERT_TRUE(station_b->running()) << ReadText(err_b);
        station_b->kill();
        ASSERT_TRUE(WaitForPicture(temp.path(), "a", last_dead, 30s)) << ReadText(err_a);
        station_b = std::make_unique<test::StationProcess>(b.program, b.root, err_b2, 0);
        ASSERT_TRUE(station_b->started());
        ASSERT_EQ(station_a.wait(60s), 0) << ReadText(err_a);
        EXPECT_TRUE(station_b->running()) << ReadText(err_b2);
    }
    for (std::size_t i = 1; i <= times.size(); ++i) {
        KeepPicture(temp.path(), "a", i, "network_process_a-" + std::to_string(i) + ".png");
    }
    std::vector<Shot> shots;
    for (std::size_t i = 1; i <= times.size(); ++i) {
        shots.push_back(ReadPicture(temp.path(), "a", i));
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
    // The pictures [from, to) that are not live with their successor, with what they show.
    const auto not_live = [&](std::size_t from, std::size_t to) {
        std::ostringstream seen;
        for (std::size_t i = from; i + 1 < to; ++i) {
            if (!live_pair(i)) {
                seen << "pictures " << i + 1 << " and " << i + 2 << ":";
                for (const std::size_t k : {i, i + 1}) {
                    for (const int c : shots[k].cameras) {
                        seen << " " << c;
                    }
                    seen << ";";
                }
                seen << "\n";
            }
        }
        return seen.str();
    };
    // Live all the 15 s while B runs.
    EXPECT_EQ(not_live(0, last_live), "") << log;
    const Shot& dead1 = shots[last_live];
    const Shot& dead2 = shots[last_live + 1];
    ASSERT_EQ(dead1.panels.size(), want.size());
    ASSERT_EQ(dead2.panels.size(), want.size());
    for (std::size_t w = 0; w < want.size(); ++w) {
        EXPECT_EQ(dead1.panels[w], dead2.panels[w])
            << "window " << w + 1 << " changes while B is dead";
    }
    EXPECT_NE(dead2.cameras, want) << "the windows of the broken link were not cleared";
    // Live again once B is back: some pair of its pictures.
    const std::string back = not_live(last_dead, shots.size());
    EXPECT_LT(std::count(back.begin(), back.end(), '\n'), static_cast<long>(kBack.size() - 1))
        << back << log;
}

} // namespace
} // namespace station
