/*
 * Runs the station's start and close in two stages. FormCreate reads the I2C settings and language
 * file, handles the crash marker, creates the capture windows, connects a driver per chip, loads
 * the board library and arms the config-init timer. That timer's single run resets the tables,
 * loads the network, the schedule table and the scheduled configuration, chooses stealth, sets up
 * each present chip and starts the capture timers. FormClose stops every timer first, then takes
 * down relays, library, drivers, network and forms, deleting the crash marker unless it was found
 * at start. closed_, ProgramClosing and second_stage_done_ keep reentered or repeated calls from
 * redoing work.
 */
#include "startup.h"

#include "base/language.h"
#include "base/language_lines.h"
#include "base/local_clock.h"
#include "main_menu.h"
#include "base/program_dir.h"
#include "settings/settings_files.h"
#include "alarm/speaker.h"
#include "base/work_log.h"

#include "win32/sysinfo.h"
#include "win32/dialogs.h"
#include "win32/files.h"
#include "win32/modules.h"
#include "win32/profile.h"
#include "win32/timeapi.h"

#include <win32_owners/unique_handle.h>
#include <win32_owners/write_all.h>

namespace station {
namespace {

// The report category of the start and stop entries.
constexpr int kOtherCategory = 6;

// A message box of language line `line`. The texts are copied first: the station may close
// while the box is up, and the close frees the language texts.
void message_of_line(const LanguageList& lang, int line, const std::string& caption, UINT type) {
    const std::string text = lang[line];
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
}

// Chips are numbered 1..kChipCount; the arrays are 0-based.
std::size_t chip_index(int k) {
    return static_cast<std::size_t>(k - 1);
}

} // namespace

// Swaps a three-letter extension, otherwise appends: "station.exe" has its dot at 7 of 11
// characters, 11 - 7 = 4, giving "station.ini"; "station" and ".abc" (dot at 0) become
// "station.ini" and ".abc.ini".
std::filesystem::path StationIniPath(const std::filesystem::path& program_file) {
    std::filesystem::path ini = program_file;
    const std::string name = program_file.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && name.size() - dot == 4) {
        ini.replace_extension(".ini");
    } else {
        ini += ".ini";
    }
    return ini;
}

// GetPrivateProfileIntA answers the given fallback when the file, section or key is missing, so an
// absent ini gives 1, 20, 0 and 1.
I2CSettings ReadI2CSettings(const std::filesystem::path& ini_file) {
    const std::string file = ini_file.string();
    const auto read = [&](const char* key, INT fallback) {
        return static_cast<std::int32_t>(GetPrivateProfileIntA("I2C", key, fallback, file.c_str()));
    };
    I2CSettings s;
    s.Delay = read("Delay", 1);
    s.AutoRepeat = read("AutoRepeat", 20);
    s.UseCommReady = read("UseCommReady", 0);
    s.UseCheckComm = read("UseCheckComm", 1);
    return s;
}

StationStartup::StationStartup(StationState& state, StartupCapture& capture, StationBoard& board,
                               StartupPorts ports)
    : State(state), Station(board), Library(board.Library), Board(board.Control),
      Bridge(board.Bridge), ChipPresent(board.ChipPresent), capture_(capture), ports_(ports) {}

// False only when the language file cannot be read; a close during the crash message still answers
// true.
bool StationStartup::FormCreate() {
    BaseState& base = State.Base;
    SettingsState& settings = State.Settings;
    // Start of the ten-minute restart period and of the DMA-program check; I2C counters zero.
    StartTick = GetTickCount();
    Board.Counters = {};
    // Asks for a 1 ms system timer resolution for the station's timers.
    timeBeginPeriod(1);

    ProgramClosing = false;
    Bridge = HostBridge{};
    settings.HrdMap = kHrdMapProvisional;
    // Every chip's last I2C time starts at the same moment.
    Board.I2CLastTick.fill(timeGetTime());
    ChipPresent.fill(false);
    ports_.Live.ResetFrameLoops();
    base.ReportFlags.fill(false);
    settings.RemPorts.fill(kDefaultPort);
    settings.RemAddresses.fill(std::string());

    char program_file[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program_file, sizeof program_file);
    Board.Settings = ReadI2CSettings(StationIniPath(program_file));

    if (!LoadLanguageFile(base)) {
        MessageBoxA(nullptr, kLanguageFailureText, kLanguageFailureCaption, MB_ICONWARNING);
        ports_.Window.Terminate();
        return false;
    }
    LoadBufIni(base, settings);
    create_crash_marker_or_report();
    // FormClose may have run while the crash message was up; nothing more is built then.
    if (closed_) {
        return true;
    }
    ports_.Window.SetCaptions();

    Board.SensorWord = -1;
    Station.Sound.Reset();
    State.StealthActive = false;
    LoadStealth(base, settings);
    LoadAutoRun(base, settings);

    ports_.Window.ShowMainForm();
    capture_.CreateWindows();
    ports_.Window.HideMainForm();
    for (int k = 1; k <= kChipCount; ++k) {
        DriverConnected[chip_index(k)] = capture_.ConnectDriver(k);
    }

    // The library is bound for the chips whose drivers connected, and the host bridge is read
    // through it.
    Library.Load(DriverConnected);
    Bridge.Read(Library);
    for (int k = 1; k <= kChipCount; ++k) {
        if (DriverConnected[chip_index(k)]) {
            ReadCaptureFormat(k);
        }
    }
    // The second stage runs from this timer, after the form has finished creating.
    ports_.Timers.EnableConfigInitTimer();
    return true;
}

// A marker left by a run that did not close through FormClose is kept and reported; otherwise a
// new one holding the start time is created. FormClose deletes it only when it was not kept, so a
// found marker survives this run as well.
void StationStartup::create_crash_marker_or_report() {
    CrashMarkerKept = false;
    const std::string marker = ProgramFile(State.Base, kCrashMarkerName);
    if (GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
        CrashMarkerKept = true;
        message_of_line(State.Base.LangList, kLineCrashMarkerFound,
                        State.Base.LangList[kLineProgramName], MB_OK);
        return;
    }
    const win32_owners::UniqueHandle out(CreateFileA(
        marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A marker that cannot be created is skipped without a message.
    if (out) {
        const std::string text = ShortDateTime(LocalNow(State.Base)) + "\r\n";
        win32_owners::write_all(out.get(), text.data(), text.size());
    }
}

void StationStartup::ReadCaptureFormat(int k) {
    std::vector<std::uint8_t>& format = CaptureFormat[chip_index(k)];
    format = capture_.ReadVideoFormat(k);
    // Holds the size of the last chip's format read.
    CaptureFormatSize = format.size();
    Station.ReadColourFormat(k);
}

void StationStartup::ConfigInitTimerTimer() {
    if (second_stage_done_ || closed_) {
        return;
    }
    BaseState& base = State.Base;
    SettingsState& settings = State.Settings;
    // Set before any message box: a modal box still dispatches timer messages, and a repeated tick
    // must return here rather than run the stage twice.
    second_stage_done_ = true;
    // Only chips whose driver connected count as present from here on.
    ChipPresent = DriverConnected;
    ports_.Live.TakePresentChips();

    bool any_chip = false;
    for (const bool present : ChipPresent) {
        any_chip = any_chip || present;
    }
    const std::string caption = StationCaption(base.LangList);
    // Warns only when the station starts neither hidden nor automatically.
    if (!any_chip && !settings.StealthAtStart && !settings.AutoStart) {
        message_of_line(base.LangList, kLineNoCaptureDriver, caption, MB_ICONWARNING);
        // The operator may have closed the station while the message was up.
        if (ProgramClosing || closed_) {
            return;
        }
    }

    LoadHrdIni(base, settings);
    Board.ResetMuxBookkeeping();
    // Locked; the configuration load below applies it to the windows.
    State.Access.AccessStatus = kAccessLocked;
    ports_.Configuration.ResetStationTables();

    LoadNetIni(base, settings);
    ports_.Network.CreateRemoteStations();

    const bool listening = ports_.Network.OpenServerSocket();
    if (!listening && !settings.StealthAtStart && !settings.AutoStart) {
        message_of_line(base.LangList, kLineNoListeningSocket, caption, MB_ICONWARNING);
        if (ProgramClosing || closed_) {
            return;
        }
    }

    State.NetworkOn = true;
    Station.Sound.Reset();
    // The schedule table is read before the scheduled configuration is chosen from it.
    LoadConfTable(base, settings);
    Station.LevelSteps = {};
    ports_.Configuration.LoadScheduledConfiguration();

    WriteReport(base, kOtherCategory, base.LangList[kLineStationStarted]);

    // A station that cannot be hidden starts on the screen, locked as every start.
    if (settings.StealthAtStart && ports_.Stealth.EnterStealth()) {
        State.StealthActive = true;
    } else {
        ports_.Stealth.LeaveStealth();
        State.StealthActive = false;
    }

    // Registers are set only on present chips, while both multiplexers are switched for every
    // chip.
    for (int k = 1; k <= kChipCount; ++k) {
        if (ChipPresent[chip_index(k)]) {
            Board.SetAdcRegister(k);
            Board.SetScalingLoop(k);
        }
    }
    ports_.Timers.EnableCycleTimers();
    for (int k = 1; k <= kChipCount; ++k) {
        Board.SwitchCaptureMux(false, k);
        Board.SwitchMonitorMux(k);
    }

    // Follows the load, since PciFix belongs to the configuration just made current.
    Bridge.ReportAndFix(base, Library, ports_.Configuration.PciFix());

    for (int k = 1; k <= kChipCount; ++k) {
        if (ChipPresent[chip_index(k)]) {
            // Capture starts last, one timer per present chip.
            ports_.Timers.EnableStartCaptureTimer(k);
        }
    }
}

// Marks the close as begun before the live side's close query runs.
void StationStartup::FormCloseQuery() {
    ProgramClosing = true;
    ports_.Live.CloseQuery();
}

void StationStartup::FormClose() {
    if (closed_) {
        return;
    }
    // A second FormClose returns at once.
    closed_ = true;
    // A close that skipped the query still runs it, so ProgramClosing is true for the steps below.
    if (!ProgramClosing) {
        FormCloseQuery();
    }
    // No timer handler may run on what the steps below take down.
    ports_.Timers.StopAllTimers();

    WriteReport(State.Base, kOtherCategory, State.Base.LangList[kLineStationStopped]);
    Bridge.Restore(State.Base, Library);
    SpeakerOff();

    // The relays go off while the board-control library is still bound.
    Board.WriteAllRelaysOff();
    Library.Release();

    // Each connected driver is disconnected and marked so.
    for (int k = 1; k <= kChipCount; ++k) {
        if (DriverConnected[chip_index(k)]) {
            capture_.DisconnectDriver(k);
            DriverConnected[chip_index(k)] = false;
        }
    }
    for (auto& format : CaptureFormat) {
        format.clear();
        format.shrink_to_fit();
    }

    ports_.Network.CloseNetwork();
    // The box shows only when the buffer ini could not be saved.
    if (!SaveBufIni(State.Base, State.Settings)) {
        // The timers are stopped: nothing of the station runs under the box.
        message_of_line(State.Base.LangList, kLineBufIniNotSaved,
                        StationCaption(State.Base.LangList), MB_ICONERROR);
    }
    ports_.Live.FreeCameraWindows();
    ports_.Window.FreeForms();
    // Cleared after the last message, which needed the language texts.
    State.Base.LangList.Clear();

    // Deleted only when this run created it.
    if (!CrashMarkerKept) {
        DeleteFileA(ProgramFile(State.Base, kCrashMarkerName).c_str());
    }
    timeBeginPeriod(5);
}

} // namespace station
