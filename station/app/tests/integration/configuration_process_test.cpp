// The real program `tolm` started as a process on the virtual board in a program folder that
// holds configuration 1 (written by the run command's tool): its screenshot shows the four
// camera windows with their stored cameras, read back from the pictures, and their captions.
// (Saving and loading through the configurations dialog is driven in process, in
// configuration_board_test.cpp: a process offers no way to press the dialog's cells.)
#include "station_process.h"
#include "station_rig.h"

#include "base/codepage.h"
#include "base/language.h"
#include "configuration/conf_main.h"

#include "file_text.h"
#include "temp_dir.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

namespace station {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tolm_test::ReadText;

TEST(ConfigurationProcess, ProgramShowsTheStoredWindowsWithTheirCamerasAndCaptions) {
    const tolm_test::TempDir temp("tolm-confrun");
    const fs::path root = temp / "sys";
    const fs::path program = temp / "program";
    // The driver stack by the installer tool, configuration 1 by the run command's tool.
    ASSERT_EQ(test::PrepareStationFolders(temp.path(), TOLM_PROGRAM, TOLM_BIN_DIR), "");

    const fs::path shot = temp / "station.png";
    const fs::path list = temp / "windows.txt";
    const fs::path err = temp / "err.txt";
    {
        // The pictures are taken 6 s after start (the sanitizers slow the start-up down).
        test::StationProcess station(program, root, err, 7000,
                                     {"TOLM_SCREENSHOT=" + shot.string(),
                                      "TOLM_SCREENSHOT_WINDOWS=" + list.string(),
                                      "TOLM_SCREENSHOT_MS=6000"});
        ASSERT_TRUE(station.started());
        ASSERT_EQ(station.wait(60s), 0) << ReadText(err);
    }
    const QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull()) << ReadText(err);

    LanguageList lang;
    lang.SetText(ReadText(program / kLanguageFileName));
    std::set<std::pair<int, std::string>> want;
    for (const int camera : rig::kCameraOfChip) {
        want.emplace(camera, Cp1251ToUtf8(DefaultCameraName(lang, camera)));
    }
    std::set<std::pair<int, std::string>> shown;
    for (const test::ShotWindow& w : test::ReadShotWindows(list)) {
        shown.emplace(rig::CameraInPicture(picture.copy(w.x, w.y, w.width, w.height)), w.caption);
    }
    EXPECT_EQ(shown, want) << ReadText(list) << ReadText(err);
}

} // namespace
} // namespace station
