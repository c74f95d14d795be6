// The real program `tolm` as a process with a schedule that switches to configuration 2 at the
// next minute of the local clock: its windows show configuration 1 before that minute and
// configuration 2 after it, read back from the screenshots' window lists and pictures. The
// switch is the sound timer's schedule check as the program wires it.
#include "station_process.h"
#include "station_rig.h"

#include "base/codepage.h"
#include "base/language.h"
#include "base/program_dir.h"
#include "configuration/conf_main.h"
#include "configuration/configuration_files.h"
#include "four_windows.h"
#include "settings/settings_files.h"

#include "file_text.h"
#include "temp_dir.h"

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace station {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tolm_test::ReadText;

// Configuration 2: the four windows on the four chips with other cameras than configuration 1.
constexpr std::array<int, 4> kSecondCameras{5, 9, 12, 14};

// Writes configuration 2 into `program` (which holds the language file): the four-window
// configuration with `cameras`, saved as 1 in a folder of its own and taken over as 2.
bool StoreSecondConfiguration(const fs::path& program, const fs::path& scratch) {
    fs::create_directories(scratch);
    fs::copy_file(program / kLanguageFileName, scratch / kLanguageFileName,
                  fs::copy_options::overwrite_existing);
    const FourWindowsSetUp setUp{nullptr, [](int i, ChanelWindow& w) {
                                     w.CamNumber = kSecondCameras[static_cast<std::size_t>(i)];
                                 }};
    if (!SaveFourWindows(scratch, setUp)) {
        return false;
    }
    std::vector<std::pair<std::string, std::string>> files{
        {ChannelSetFileName(1), ChannelSetFileName(2)}, {ConfMainFileName(1), ConfMainFileName(2)}};
    for (int m = 1; m <= 4; ++m) {
        files.emplace_back(ChanelParamsFileName(1, m), ChanelParamsFileName(2, m));
        files.emplace_back(ChanelPointsFileName(1, m), ChanelPointsFileName(2, m));
    }
    for (const auto& [from, to] : files) {
        if (fs::exists(scratch / from)) {
            fs::copy_file(scratch / from, program / to, fs::copy_options::overwrite_existing);
        }
    }
    return fs::exists(program / ChannelSetFileName(2));
}

// Configuration 2 scheduled daily from `when` (local time), the only entry.
bool ScheduleSecondConfiguration(const fs::path& program, const std::tm& when) {
    BaseState base;
    SetProgramDir(base, program.string());
    SettingsState settings;
    LoadConfTable(base, settings);
    ConfScheduleEntry& entry = settings.ConfSchedule[1];
    entry.Enabled = true;
    entry.Mode = 1;
    entry.Hour = static_cast<std::int16_t>(when.tm_hour);
    entry.Minute = static_cast<std::int16_t>(when.tm_min);
    entry.Day = static_cast<std::int16_t>(when.tm_mday);
    entry.Month = static_cast<std::int16_t>(when.tm_mon + 1);
    entry.Year = static_cast<std::int16_t>(when.tm_year + 1900);
    return SaveConfTable(base, settings);
}

// The (camera shown, caption) of every camera window of screenshot `shot` with its list.
std::set<std::pair<int, std::string>> ShownWindows(const fs::path& shot, const fs::path& list) {
    std::set<std::pair<int, std::string>> shown;
    const QImage picture(QString::fromStdString(shot.string()));
    if (picture.isNull()) {
        return shown;
    }
    for (const test::ShotWindow& w : test::ReadShotWindows(list)) {
        shown.emplace(rig::CameraInPicture(picture.copy(w.x, w.y, w.width, w.height)), w.caption);
    }
    return shown;
}

TEST(ScheduleProcess, ConfigurationSwitchesOnTheScheduledMinute) {
    const tolm_test::TempDir temp("tolm-schedule");
    const fs::path root = temp / "sys";
    const fs::path program = temp / "program";
    ASSERT_EQ(test::PrepareStationFolders(temp.path(), TOLM_PROGRAM, TOLM_BIN_DIR), "");
    ASSERT_TRUE(StoreSecondConfiguration(program, temp / "conf2"));

    // The next minute, at least 20 s away, so that the station has shown configuration 1.
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    if (local.tm_sec > 40) {
        std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));
        now = std::chrono::system_clock::now();
        t = std::chrono::system_clock::to_time_t(now);
        localtime_r(&t, &local);
    }
    std::tm next = local;
    next.tm_sec = 0;
    next.tm_min += 1;
    const std::time_t next_t = std::mktime(&next); // normalises hour and day
    localtime_r(&next_t, &next);
    ASSERT_TRUE(ScheduleSecondConfiguration(program, next));
    const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::from_time_t(next_t) - now)
                           .count();
    ASSERT_GE(until, 15000);

    const fs::path shot = temp / "station.png";
    const fs::path list = temp / "windows.txt";
    const fs::path err = temp / "err.txt";
    const long before = until - 5000;
    const long after = until + 10000;
    {
        test::StationProcess station(
            program, root, err, static_cast<int>(after + 2000),
            {"TOLM_SCREENSHOT=" + shot.string(), "TOLM_SCREENSHOT_WINDOWS=" + list.string(),
             "TOLM_SCREENSHOT_MS=" + std::to_string(before) + "," + std::to_string(after)});
        ASSERT_TRUE(station.started());
        ASSERT_EQ(station.wait(std::chrono::milliseconds(after + 60000)), 0) << ReadText(err);
    }

    LanguageList lang;
    lang.SetText(ReadText(program / kLanguageFileName));
    const auto windows_of = [&](const std::array<int, 4>& cameras) {
        std::set<std::pair<int, std::string>> want;
        for (const int camera : cameras) {
            want.emplace(camera, Cp1251ToUtf8(DefaultCameraName(lang, camera)));
        }
        return want;
    };
    EXPECT_EQ(ShownWindows(temp / "station-1.png", temp / "windows-1.txt"),
              windows_of(rig::kCameraOfChip))
        << ReadText(temp / "windows-1.txt") << ReadText(err);
    EXPECT_EQ(ShownWindows(temp / "station-2.png", temp / "windows-2.txt"),
              windows_of(kSecondCameras))
        << ReadText(temp / "windows-2.txt") << ReadText(err);
}

} // namespace
} // namespace station
