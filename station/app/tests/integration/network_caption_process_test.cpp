// Two real stations as processes on 127.0.0.1: B's stored configuration has four windows
// showing A's cameras. A's cameras carry names of their own; once A's frames arrive, the titles
// of B's windows show those names, as the window list B writes and, on an X server, as the
// window manager has them. A picture of the screen shows the windows with their title bars.
#include "network_stations.h"
#include "station_process.h"
#include "station_rig.h"

#include "base/language.h"
#include "base/program_dir.h"
#include "configuration/configuration_files.h"

#include "platform/cp1251.h"
#include "file_text.h"
#include "temp_dir.h"
#include "x_screen.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace station {
namespace {

using namespace std::chrono_literals;
using namespace nettest;
using tolm_test::ReadText;

// Camera c of station A is named "Ворота <c>" (CP1251 in its files).
std::string gate_name(int camera) {
    return "\xC2\xEE\xF0\xEE\xF2\xE0 " + std::to_string(camera);
}

// Names A's sixteen cameras in its stored configuration 1 and moves its windows to the right
// of B's (both stations share a screen on an X server).
void name_cameras(const Station& a) {
    constexpr int kRight = 690;
    BaseState base;
    SetProgramDir(base, a.program.string());
    ASSERT_TRUE(base.LangList.LoadFromFile(a.program / "tolm.lng"));
    ConfMain conf = ReadConfMainFile(base, 1, {});
    for (int c = 1; c <= static_cast<int>(conf.Cameras.size()); ++c) {
        conf.Cameras[static_cast<std::size_t>(c - 1)].Name = gate_name(c);
    }
    conf.MainPlace.Left += kRight;
    ASSERT_TRUE(WriteConfMainFile(base, 1, conf));
    for (int m = 1; m <= kChipCount; ++m) {
        ChanelParams params = ReadChanelParamsFile(base, 1, m);
        params.Place.Left += kRight;
        ASSERT_TRUE(WriteChanelParamsFile(base, 1, m, params));
    }
}

// The titles of the top-level windows the window manager lists (_NET_CLIENT_LIST), in UTF-8.
std::vector<std::string> managed_titles() {
    std::vector<std::string> titles;
    QProcess list;
    list.start("xprop", {"-root", "_NET_CLIENT_LIST"});
    if (!list.waitForFinished(5000)) {
        return titles;
    }
    const QString ids = QString::fromUtf8(list.readAllStandardOutput());
    const QRegularExpression id("0x[0-9a-fA-F]+");
    for (auto it = id.globalMatch(ids); it.hasNext();) {
        QProcess name;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8");
        name.setProcessEnvironment(env);
        name.start("xprop", {"-id", it.next().captured(), "-notype", "_NET_WM_NAME"});
        if (!name.waitForFinished(5000)) {
            continue;
        }
        // _NET_WM_NAME = "title"
        const QString line = QString::fromUtf8(name.readAllStandardOutput()).trimmed();
        const qsizetype open = line.indexOf('"');
        if (open >= 0 && line.endsWith('"')) {
            titles.push_back(line.mid(open + 1, line.size() - open - 2).toStdString());
        }
    }
    return titles;
}

TEST(NetworkProcess, RemoteWindowsCarryThePeersCameraNamesInTheirTitles) {
    const tolm_test::TempDir temp("tolm-netnames");
    const std::vector<int> ports = FreePorts(2);
    ASSERT_EQ(ports.size(), 2u);
    const Station a = Prepare(temp / "a", "", ports[0], {ports[1]});
    const Station b = Prepare(temp / "b", " --remote 1", ports[1], {ports[0]});
    ASSERT_FALSE(HasFailure());
    name_cameras(a);
    ASSERT_FALSE(HasFailure());

    std::vector<std::string> want;
    for (const int c : rig::kCameraOfChip) {
        want.push_back("1 : " + platform::cp1251::to_utf8(gate_name(c)));
    }
    // B's pictures at these times (ms after its start); the generous gaps serve the sanitizers.
    const std::vector<int> times{6000, 9000, 12000, 15000};
    const auto err_a = temp / "a-err.txt";
    const auto err_b = temp / "b-err.txt";
    test::StationProcess station_a(a.program, a.root, err_a, 0);
    ASSERT_TRUE(station_a.started());
    ASSERT_TRUE(WaitForListening(ports[0], 60s)) << ReadText(err_a);
    test::StationProcess station_b(b.program, b.root, err_b, times.back() + 4000,
                                   PictureEnv(temp.path(), "b", times));
    ASSERT_TRUE(station_b.started());

    // The window list of each picture: the captions of B's camera windows.
    const auto captions = [&](std::size_t i) {
        std::vector<std::string> out;
        for (const test::ShotWindow& w :
             test::ReadShotWindows(temp / ("b-" + std::to_string(i) + ".txt"))) {
            out.push_back(w.caption);
        }
        return out;
    };
    std::size_t named = 0;
    for (std::size_t i = 1; i <= times.size() && named == 0; ++i) {
        ASSERT_TRUE(WaitForPicture(temp.path(), "b", i, 90s)) << ReadText(err_b);
        if (captions(i) == want) {
            named = i;
        }
    }
    ASSERT_NE(named, 0u) << "B's last captions: "
                         << ::testing::PrintToString(captions(times.size())) << "\n"
                         << ReadText(err_a) << ReadText(err_b);
    KeepPicture(temp.path(), "b", named, "network_remote_titles.png");

    if (tolm_test::OnXServer()) {
        // The window manager has the same titles; the screen shows them in the title bars.
        std::vector<std::string> titles = managed_titles();
        for (const std::string& w : want) {
            EXPECT_NE(std::find(titles.begin(), titles.end(), w), titles.end())
                << w << " among " << ::testing::PrintToString(titles);
        }
        EXPECT_TRUE(tolm_test::SaveScreen("network_remote_titles_screen.png"));
    }
    ASSERT_TRUE(station_b.running()) << ReadText(err_b);
    EXPECT_EQ(station_b.wait(60s), 0) << ReadText(err_b);
    EXPECT_TRUE(station_a.running()) << ReadText(err_a);
}

} // namespace
} // namespace station
