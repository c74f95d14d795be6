/*
 * Builds station folders and reads back what running stations produce, for the network tests.
 * Prepare lays out a program folder, runs the installer and configuration-store tools, and writes
 * the network settings. PictureEnv asks a station for screenshots at given times, and
 * WaitForPicture, ReadPicture and KeepPicture find picture i by the naming that picture_file
 * builds, `<stem>-<i>.png` with its `.txt` list beside it. MonitorRoutes parses a monitor log,
 * while FreePorts and WaitForListening deal with the ports the stations listen on.
 */
#include "network_stations.h"

#include "station_process.h"
#include "station_rig.h"

#include "base/program_dir.h"
#include "settings/settings_files.h"

#include "file_text.h"
#include "free_port.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace station::nettest {

namespace fs = std::filesystem;
using tolm_test::ReadText;

// Failures of the installer, the store tool or the settings save are recorded as non-fatal test
// failures and the folders are still returned, so callers check HasFailure() before starting a
// station.
Station Prepare(const fs::path& dir, const std::string& store_args, int port,
                const std::vector<int>& peer_ports, const std::string& machine_ini) {
    const fs::path bin = TOLM_BIN_DIR;
    Station s{dir / "sys", dir / "program"};
    fs::create_directories(s.root);
    // The machine description is written into the root before the installer runs.
    if (!machine_ini.empty()) {
        std::ofstream(s.root / "machine.ini") << machine_ini;
    }
    test::LayOutProgramFolder(s.program, TOLM_PROGRAM, bin);
    // Every path is shell-quoted because the command goes through std::system, and the installer's
    // output goes to install.log so it can be printed on failure.
    const std::string install = rig::ShellQuoted(bin / "setup-install") + " --root " +
                                rig::ShellQuoted(s.root) + " --source " + rig::ShellQuoted(bin) +
                                " > " + rig::ShellQuoted(dir / "install.log") + " 2>&1";
    EXPECT_EQ(std::system(install.c_str()), 0) << ReadText(dir / "install.log");
    const std::string store = rig::ShellQuoted(bin / "tolm-store-configuration") + " " +
                              rig::ShellQuoted(s.program) + store_args + " > /dev/null";
    EXPECT_EQ(std::system(store.c_str()), 0);
    BaseState base;
    SetProgramDir(base, s.program.string());
    SettingsState settings;
    settings.ServerPort = port;
    // Peer ports fill the links in order on loopback: peer_ports[0] becomes link 1.
    for (std::size_t i = 0; i < peer_ports.size(); ++i) {
        settings.RemPorts[i] = peer_ports[i];
        settings.RemAddresses[i] = "127.0.0.1";
    }
    EXPECT_TRUE(SaveNetIni(base, settings));
    return s;
}

Shot ReadShot(const fs::path& picture_file, const fs::path& list_file) {
    Shot shot;
    const QImage picture(QString::fromStdString(picture_file.string()));
    std::istringstream lines(ReadText(list_file));
    for (std::string line; std::getline(lines, line);) {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        // With no tab, find gives npos and the whole line is parsed; a line that does not parse
        // leaves zeros, giving an empty panel.
        std::istringstream place(line.substr(0, line.find('\t')));
        place >> x >> y >> w >> h;
        shot.panels.push_back(picture.copy(x, y, w, h));
        // Panels and cameras stay index-aligned with the lines of the list.
        shot.cameras.push_back(rig::CameraInPicture(shot.panels.back()));
    }
    return shot;
}

namespace {

fs::path picture_file(const fs::path& dir, const std::string& stem, std::size_t i,
                      const char* extension) {
    return dir / (stem + "-" + std::to_string(i) + extension);
}

} // namespace

std::vector<std::string> PictureEnv(const fs::path& dir, const std::string& stem,
                                    const std::vector<int>& times) {
    // Example: stem "a" and times {8000, 10500} give TOLM_SCREENSHOT_MS=8000,10500 and the paths
    // `<dir>/a.png` and `<dir>/a.txt`.
    return {"TOLM_SCREENSHOT=" + (dir / (stem + ".png")).string(),
            "TOLM_SCREENSHOT_WINDOWS=" + (dir / (stem + ".txt")).string(),
            "TOLM_SCREENSHOT_MS=" + Joined(times)};
}

Shot ReadPicture(const fs::path& dir, const std::string& stem, std::size_t i) {
    return ReadShot(picture_file(dir, stem, i, ".png"), picture_file(dir, stem, i, ".txt"));
}

bool WaitForPicture(const fs::path& dir, const std::string& stem, std::size_t i,
                    std::chrono::milliseconds limit) {
    // The list is written after the picture.
    const fs::path list = picture_file(dir, stem, i, ".txt");
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls every 50 ms. The deadline is checked only after a miss, so a list that is already
    // there returns true even with a zero limit.
    while (!fs::exists(list)) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void KeepPicture(const fs::path& dir, const std::string& stem, std::size_t i,
                 const std::string& name) {
    const fs::path picture = picture_file(dir, stem, i, ".png");
    if (fs::exists(picture)) {
        // A picture that was never taken is skipped silently, and the folder is created only when
        // there is something to copy.
        fs::create_directories(TOLM_SCREENSHOT_DIR);
        fs::copy_file(picture, fs::path(TOLM_SCREENSHOT_DIR) / name,
                      fs::copy_options::overwrite_existing);
    }
}

std::map<int, int> MonitorRoutes(const fs::path& log) {
    std::map<int, int> routes;
    std::istringstream lines(ReadText(log));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string board_word, monitor_word, input_word;
        int board = 0, monitor = 0, input = 0;
        // A line counts only if it reads as six fields, word-number-word-number-word-number, for
        // board 1. Later lines overwrite earlier ones: `<w> 1 <w> 2 <w> 3` followed by `<w> 1 <w>
        // 2 <w> 5` gives {2: 5}.
        if (words >> board_word >> board >> monitor_word >> monitor >> input_word >> input &&
            board == 1) {
            routes[monitor] = input;
        }
    }
    return routes;
}

std::string Joined(const std::vector<int>& v, char separator) {
    std::string out;
    for (const int x : v) {
        // The separator goes before every number but the first: {1, 2, 3} gives "1,2,3", and an
        // empty vector gives "".
        out += (out.empty() ? "" : std::string(1, separator)) + std::to_string(x);
    }
    return out;
}

std::vector<int> FreePorts(std::size_t count) {
    std::vector<int> ports;
    // At most 100 draws are made, and a repeated port is dropped. The result is all or nothing,
    // and the ports are free only when they were checked.
    for (int tries = 0; ports.size() < count && tries < 100; ++tries) {
        const int p = tolm_test::FreeTcpPort();
        if (p > 0 && std::find(ports.begin(), ports.end(), p) == ports.end()) {
            ports.push_back(p);
        }
    }
    return ports.size() == count ? ports : std::vector<int>{};
}

bool WaitForListening(int port, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A new socket is made on each attempt because the previous one is closed every round. A
        // socket that cannot be created counts as not up and is retried until the deadline.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up =
            fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (up) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace station::nettest
