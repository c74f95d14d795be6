// tolm-soak-configuration <program folder>: writes configuration 1 of the soak with the engine's
// own save, over any stored one: four camera windows, one on each chip (chip 1 camera 3, chip 2
// camera 7, chip 3 camera 10, chip 4 camera 16); window 1 detects motion on the standard grid,
// window 2 alarms on sensor input 5 closed; both record their alarm frames (window 1 as JPEG,
// window 2 as BMP), energise a relay (3 held 5 s, longer than an object's crossing, 4 while the
// alarm lasts), switch their camera to alarm monitor 1 (so each alarm writes the crosspoint)
// and window 1 sounds the speaker. Every work-log category is on. The archive is linear (kept
// until the disk is full, never overwritten) in the program folder with the default minimum of
// free space.
#include "camera/adj_found_model.h"
#include "four_windows.h"

#include "base/program_dir.h"
#include "settings/settings_files.h"

#include <cstdio>

namespace {

using namespace station;

void SetUpAlarm(ChanelWindow& w, int relay, int hold, int monitor, bool jpeg) {
    w.UseOutput = 1;
    w.OutputPin = relay;
    w.OutputState = 0;
    w.AlarmOutputTime = hold;
    w.WriteOnAlarm = 1;
    w.WriteJpeg = jpeg ? 1 : 0;
    w.ShowPoints = 1;
    w.AlarmMonNumber[static_cast<std::size_t>(monitor - 1)] = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    FourWindowsSetUp setUp;
    setUp.Station = [](BaseState& base, LiveTables& tables) {
        base.ReportFlags.fill(true);
        tables.MonByFind[1] = true;
    };
    setUp.Window = [](int i, ChanelWindow& w) {
        if (i == 0) {
            SetUpAlarm(w, 3, 5, 1, true);
            w.UseSound = 1;
            w.UseSpeaker = 1;
            StandardPointGrid(w.Detection);
        } else if (i == 1) {
            SetUpAlarm(w, 4, 0, 1, false);
            w.Detection.PointCount = 0;
            w.UseInput = 1;
            w.AlarmInputNumber = 5;
            w.AlarmInputState = 0; // a closed input is the alarm
        }
    };
    if (!station::SaveFourWindows(argv[1], setUp)) {
        std::fprintf(stderr, "configuration 1 could not be written to %s\n", argv[1]);
        return 1;
    }
    BaseState base;
    SetProgramDir(base, argv[1]);
    SettingsState settings;
    LoadBufIni(base, settings);
    settings.CyclicWrite = false;
    if (!SaveBufIni(base, settings)) {
        std::fprintf(stderr, "the archive settings could not be written to %s\n", argv[1]);
        return 1;
    }
    return 0;
}
