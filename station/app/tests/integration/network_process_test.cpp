// Two real stations as processes on 127.0.0.1, each with its own system root (and so its own
// virtual board) and program folder, each listening on its own port with link 1 to the other.
// A's stored configuration has four windows showing B's cameras (two raw, two JPEG): A's
// pictures show B's camera numbers and change while B runs; killing B stops them (the windows
// of a broken link are cleared); a restarted B brings live pictures back.
#include "station_process.h"
#include "station_rig.h"

#include "base/program_dir.h"
#include "settings/settings_files.h"

#include "file_text.h"
#include "free_port.h"
#include "temp_dir.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace station {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tolm_test::ReadText;

std::string quoted(const fs::path& p) {
    std::string out = "'";
    for (const char c : p.string()) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

struct Station {
    fs::path root;
    fs::path program;
};

// A station's folders: the driver stack installed, configuration 1 stored (`store_args` after
// the folder), "netini.pdt" with its listening port and link 1 to 127.0.0.1:`peer_port`.
Station Prepare(const fs::path& dir, const std::string& store_args, int port, int peer_port) {
    const fs::path bin = TOLM_BIN_DIR;
    Station s{dir / "sys", dir / "program"};
    fs::create_directories(s.root);
    test::LayOutProgramFolder(s.program, TOLM_PROGRAM, bin);
    const std::string install = quoted(bin / "setup-install") + " --root " + quoted(s.root) +
                                " --source " + quoted(bin) + " > " + quoted(dir / "install.log") +
                                " 2>&1";
    EXPECT_EQ(std::system(install.c_str()), 0) << ReadText(dir / "install.log");
    const std::string store = quoted(bin / "tolm-store-configuration") + " " + quoted(s.program) +
                              store_args + " > /dev/null";
    EXPECT_EQ(std::system(store.c_str()), 0);
    BaseState base;
    SetProgramDir(base, s.program.string());
    SettingsState settings;
    settings.ServerPort = port;
    settings.RemPorts[0] = peer_port;
    settings.RemAddresses[0] = "127.0.0.1";
    EXPECT_TRUE(SaveNetIni(base, settings));
    return s;
}

// The camera windows' panels of one screenshot of A: the camera read from each and the panel.
struct Shot {
    std::vector<int> cameras;
    std::vector<QImage> panels;
};

Shot ReadShot(const fs::path& picture_file, const fs::path& list_file) {
    Shot shot;
    const QImage picture(QString::fromStdString(picture_file.string()));
    std::istringstream lines(ReadText(list_file));
    for (std::string line; std::getline(lines, line);) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        std::istringstream place(line.substr(0, line.find('\t')));
        place >> x >> y >> w >> h;
        shot.panels.push_back(picture.copy(x, y, w, h));
        shot.cameras.push_back(rig::CameraInPicture(shot.panels.back()));
    }
    return shot;
}

TEST(NetworkProcess, RemoteWindowsShowThePeersCamerasUntilItDiesAndAgainOnceItIsBack) {
    const tolm_test::TempDir temp("tolm-netrun");
    const int port_a = tolm_test::FreeTcpPort();
    int port_b = tolm_test::FreeTcpPort();
    while (port_b == port_a) {
        port_b = tolm_test::FreeTcpPort();
    }
    ASSERT_GT(port_a, 0);
    ASSERT_GT(port_b, 0);
    const Station a = Prepare(temp / "a", " --remote 1", port_a, port_b);
    const Station b = Prepare(temp / "b", "", port_b, port_a);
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
