// The real program `tolm` as a process for eleven minutes on the virtual board with four camera
// windows, one per chip: the capture restart ten minutes after the start stops and starts
// capture on every chip (the machine's record log), and a screenshot every 30 s shows every
// window with its camera, before and after the restart. The restart is the restart timer as
// the program wires it. The screenshots are kept in the build's screenshot folder
// (long_run-<i>.png).
#include "station_process.h"
#include "station_rig.h"

#include "file_text.h"
#include "temp_dir.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace station {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tolm_test::ReadText;

constexpr int kShotEveryMs = 30000;
constexpr int kShots = 22; // 30 s .. 660 s
constexpr int kRunMs = kShots * kShotEveryMs + 5000;

// One status line of the record log: its tick and the fields each chip's DMA took.
struct Status {
    std::uint32_t tick = 0;
    std::array<std::uint64_t, 4> captured{};
};

std::vector<Status> ReadStatusLines(const fs::path& records) {
    std::vector<Status> out;
    std::ifstream in(records);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        Status s;
        if (!(words >> word >> s.tick >> word) || word != "fields") {
            continue;
        }
        while (words >> word && word != "captured") {
        }
        for (std::uint64_t& c : s.captured) {
            words >> c;
        }
        if (words) {
            out.push_back(s);
        }
    }
    return out;
}

TEST(LongRunProcess, RestartAfterTenMinutesStopsAndStartsEveryChipAndPicturesStayAlive) {
    const tolm_test::TempDir temp("tolm-longrun");
    const fs::path root = temp / "sys";
    const fs::path program = temp / "program";
    ASSERT_EQ(test::PrepareStationFolders(temp.path(), TOLM_PROGRAM, TOLM_BIN_DIR), "");
    {
        std::ofstream ini(root / "machine.ini");
        ini << "[machine]\nrecord_log = records.txt\n";
    }

    std::string times;
    for (int i = 1; i <= kShots; ++i) {
        times += (i > 1 ? "," : "") + std::to_string(i * kShotEveryMs);
    }
    const fs::path err = temp / "err.txt";
    {
        test::StationProcess station(program, root, err, kRunMs,
                                     {"TOLM_SCREENSHOT=" + (temp / "shot.png").string(),
                                      "TOLM_SCREENSHOT_WINDOWS=" + (temp / "shot.txt").string(),
                                      "TOLM_SCREENSHOT_MS=" + times});
        ASSERT_TRUE(station.started());
        ASSERT_EQ(station.wait(std::chrono::milliseconds(kRunMs) + 60s), 0) << ReadText(err);
    }

    // Every 30 s every window shows its camera: a picture without luma has no readable code.
    const fs::path keep = fs::path(TOLM_SCREENSHOT_DIR);
    fs::create_directories(keep);
    for (int i = 1; i <= kShots; ++i) {
        SCOPED_TRACE("screenshot at " + std::to_string(i * kShotEveryMs / 1000) + " s");
        const fs::path shot = temp / ("shot-" + std::to_string(i) + ".png");
        const QImage picture(QString::fromStdString(shot.string()));
        ASSERT_FALSE(picture.isNull()) << ReadText(err);
        fs::copy_file(shot, keep / ("long_run-" + std::to_string(i) + ".png"),
                      fs::copy_options::overwrite_existing);
        std::vector<int> shown;
        for (const test::ShotWindow& w :
             test::ReadShotWindows(temp / ("shot-" + std::to_string(i) + ".txt"))) {
            const QImage panel = picture.copy(w.x, w.y, w.width, w.height);
            shown.push_back(rig::CameraInPicture(panel));
            double luma = 0;
            for (int y = 0; y < panel.height(); ++y) {
                for (int x = 0; x < panel.width(); ++x) {
                    luma += qGray(panel.pixel(x, y));
                }
            }
            std::printf("shot %d window \"%s\": camera %d, mean luma %.1f\n", i, w.caption.c_str(),
                        shown.back(), luma / std::max(1, panel.width() * panel.height()));
        }
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (std::vector<int>{3, 7, 10, 16}));
    }

    // The record log: ten minutes after the start each chip's DMA stops for a moment (a second
    // with fewer captured fields than usual), then takes fields again as before.
    const std::vector<Status> lines = ReadStatusLines(root / "records.txt");
    ASSERT_GT(lines.size(), 600u);
    const std::uint32_t start = lines.front().tick;
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("chip " + std::to_string(k + 1));
        std::vector<std::uint64_t> usual;
        std::map<std::uint32_t, std::uint64_t> around; // seconds after the start -> fields
        std::uint64_t after = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::uint32_t at = (lines[i].tick - start) / 1000;
            const std::uint64_t fields = lines[i].captured[k] - lines[i - 1].captured[k];
            if (at >= 60 && at < 590) {
                usual.push_back(fields);
            } else if (at >= 598 && at <= 615) {
                around[at] = fields;
            } else if (at > 620) {
                after = std::max(after, fields);
            }
        }
        ASSERT_FALSE(usual.empty());
        std::sort(usual.begin(), usual.end());
        const std::uint64_t median = usual[usual.size() / 2];
        ASSERT_GT(median, 10u);
        std::uint64_t least = median;
        std::string seen;
        for (const auto& [at, fields] : around) {
            least = std::min(least, fields);
            seen += std::to_string(at) + ":" + std::to_string(fields) + " ";
        }
        EXPECT_LE(least + 3, median) << "no stop around 600 s (usual " << median << "): " << seen;
        EXPECT_GE(after, median) << "capture did not come back";
    }
    EXPECT_EQ(ReadText(root / "records.txt").find(" fault "), std::string::npos);
}

} // namespace
} // namespace station
