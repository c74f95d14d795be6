// Three real stations as processes on 127.0.0.1: A's four windows show cameras of B and of C;
// a camera unplugged in C's machine leaves only C's window without a signal, and the monitor
// menus of A's windows switch the control monitors of the station each window shows (read from
// each machine's monitor log).
#include "network_stations.h"
#include "station_process.h"

#include "file_text.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace station {
namespace {

using namespace std::chrono_literals;
using namespace nettest;
using tolm_test::ReadText;

TEST(NetworkProcess, ThreeStationsEachWindowShowsItsStationAndSwitchesItsMonitors) {
    const tolm_test::TempDir temp("tolm-net3");
    const std::vector<int> ports = FreePorts(3);
    ASSERT_EQ(ports.size(), 3u);
    // A's windows: slot 1 camera 3 of B (raw), slot 2 camera 7 of C (JPEG), slot 3 camera 10 of
    // B (raw), slot 4 camera 16 of C (JPEG). C's camera 7 is unplugged.
    const std::string log_ini = "[machine]\nmonitor_log = monitors.txt\n";
    const Station a = Prepare(temp / "a", " --remote 1,2,1,2", ports[0], {ports[1], ports[2]});
    const Station b = Prepare(temp / "b", "", ports[1], {ports[0]}, log_ini);
    const Station c =
        Prepare(temp / "c", "", ports[2], {ports[0]}, log_ini + "[camera1.7]\nconnected = 0\n");
    ASSERT_FALSE(HasFailure());

    // Generous: under the sanitizers three starts on a loaded machine take several seconds.
    const std::vector<int> times{10000, 12000, 14000, 16000, 18000};
    // Slot 1's menu switches B's monitor 2 to camera 3, then slot 3's B's monitor 4 to camera
    // 10 and slot 4's C's monitor 1 to camera 16. A link holds one switch to send at a time (a
    // later one replaces it), so the two of B are seconds apart.
    const std::string clicks = "12000:1:2,15000:3:4,15000:4:1";
    {
        test::StationProcess station_b(b.program, b.root, temp / "b-err.txt", 0);
        test::StationProcess station_c(c.program, c.root, temp / "c-err.txt", 0);
        ASSERT_TRUE(station_b.started());
        ASSERT_TRUE(station_c.started());
        // A's pictures and clicks count from its start: B and C are up by then.
        ASSERT_TRUE(WaitForListening(ports[1], 60s)) << ReadText(temp / "b-err.txt");
        ASSERT_TRUE(WaitForListening(ports[2], 60s)) << ReadText(temp / "c-err.txt");
        std::vector<std::string> env = PictureEnv(temp.path(), "a", times);
        env.push_back("TOLM_MONITOR_CLICKS=" + clicks);
        test::StationProcess station_a(a.program, a.root, temp / "a-err.txt", times.back() + 1500,
                                       env);
        ASSERT_TRUE(station_a.started());
        ASSERT_EQ(station_a.wait(60s), 0) << ReadText(temp / "a-err.txt");
        EXPECT_TRUE(station_b.running()) << ReadText(temp / "b-err.txt");
        EXPECT_TRUE(station_c.running()) << ReadText(temp / "c-err.txt");
    }
    KeepPicture(temp.path(), "a", times.size(), "network_three_a.png");
    const std::string log =
        ReadText(temp / "a-err.txt") + ReadText(temp / "b-err.txt") + ReadText(temp / "c-err.txt");
    // Some picture shows every window live: B's 3 and 10, C's 16, and C's unplugged 7 without
    // a signal.
    const std::vector<int> want{3, 0, 10, 16};
    std::string seen;
    bool found = false;
    for (std::size_t i = 1; i <= times.size() && !found; ++i) {
        const Shot shot = ReadPicture(temp.path(), "a", i);
        found = shot.cameras == want;
        seen += "picture " + std::to_string(i) + ": " + Joined(shot.cameras, ' ') + "\n";
    }
    EXPECT_TRUE(found) << seen << log;
    // Each switch reached the crosspoint of the station its window shows, and only that one.
    const std::map<int, int> routes_b = MonitorRoutes(b.root / "monitors.txt");
    const std::map<int, int> routes_c = MonitorRoutes(c.root / "monitors.txt");
    EXPECT_EQ(routes_b.count(2) ? routes_b.at(2) : 0, 3) << ReadText(b.root / "monitors.txt");
    EXPECT_EQ(routes_b.count(4) ? routes_b.at(4) : 0, 10) << ReadText(b.root / "monitors.txt");
    EXPECT_NE(routes_b.count(1) ? routes_b.at(1) : 0, 16) << ReadText(b.root / "monitors.txt");
    EXPECT_EQ(routes_c.count(1) ? routes_c.at(1) : 0, 16) << ReadText(c.root / "monitors.txt");
    EXPECT_NE(routes_c.count(2) ? routes_c.at(2) : 0, 3) << ReadText(c.root / "monitors.txt");
    EXPECT_NE(routes_c.count(4) ? routes_c.at(4) : 0, 10) << ReadText(c.root / "monitors.txt");
}

} // namespace
} // namespace station
