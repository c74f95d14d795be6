// The hardware settings dialogs with the alarm chain on the virtual board, the station started
// from a stored configuration: two windows asking for one monitor, the camera moved to
// priority 1 through the names dialog takes it, a rename re-captions the local window and
// leaves a remote one as it was; relays and sensors moved in machine.ini to another board and
// address work only after the board map names them ("hrdini.pdt" holds the new map, after
// Cancel the old); what the dialogs set that a configuration holds survives a save and load
// of the configuration.
#include "board_dialogs_fixture.h"
#include "widget_input.h"

#include "base/codepage.h"
#include "settings/settings_files.h"
#include "ui/common/qt_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <fstream>
#include <string>

namespace station {
namespace {

using board_dialogs_test::Find;
using board_dialogs_test::Trigger;

using namespace std::chrono_literals;
using rig::kCameraOfChip;
using rig::kPictureTimeout;
using rig::PumpFor;
using rig::PumpUntil;
using Model = AdjFoundModel;

class BoardDialogsWithAlarms : public ::testing::Test {
protected:
    // The stored configuration's station with its four windows showing their cameras, open.
    void Start() {
        ASSERT_EQ(rig_.StartOnEveryChip(true), "");
        ASSERT_TRUE(rig_.SlotsShow(kCameraOfChip));
        rig_.Program().Access().PassButClick(); // no password: full access
    }

    // A window set up through its dialog to alarm while sensor input `input` is closed; with
    // `monitor` it asks for that control monitor, with `relay` it energises that relay.
    void SensorWindow(int slot, int input, int monitor, int relay) {
        TFormAdjFound* dialog = rig_.Program().OpenAdjFound(slot);
        ASSERT_NE(dialog, nullptr);
        Model& m = dialog->Model();
        m.B2Click(); // no detection points: only the sensor alarms
        m.CheckClick(Model::Check::UseInput, true);
        m.EditChange(Model::Edit::AlarmInputNumber, std::to_string(input));
        m.EditChange(Model::Edit::AlarmInputState, "0");
        if (monitor > 0) {
            m.AlarmMonNumberClick(monitor - 1, true);
        }
        if (relay > 0) {
            m.CheckClick(Model::Check::UseOutput, true);
            m.EditChange(Model::Edit::OutputPin, std::to_string(relay));
            m.EditChange(Model::Edit::OutputState, "0");
            m.EditChange(Model::Edit::AlarmOutputTime, "0");
        }
        dialog->OKBtnClick();
        tolm_test::DrainDeletes();
    }

    // Monitor `m` chosen by detection results only, through the monitor modes dialog.
    void MonitorByAlarms(int m) {
        Trigger(rig_, "MonControlMenu");
        QPointer<TFormMonControl> modes = rig_.Program().HardwareDialogs().MonControl();
        ASSERT_TRUE(modes);
        Find<QSpinBox>(modes, "UpDown2")->setValue(m);
        Find<QCheckBox>(modes, "ManualCB")->setChecked(false);
        Find<QCheckBox>(modes, "FindCB")->setChecked(true);
        Find<QPushButton>(modes, "OKBtn")->click();
        tolm_test::DrainDeletes();
    }

    // The board map dialog with the sensors on board 3 at 0x75, then, once `sensors_moved`
    // answers true and a few main-cycle passes later, the relays on board 2 at 0x72; left open.
    QPointer<TAdjHardForm> MapMoved(const std::function<bool()>& sensors_moved) {
        Trigger(rig_, "AdjHardMenu");
        QPointer<TAdjHardForm> map = rig_.Program().HardwareDialogs().AdjHard();
        EXPECT_TRUE(map);
        if (map) {
            map->List(HrdEntry::SensChanel)->setCurrentIndex(2);
            map->List(HrdEntry::SensAdr)->setCurrentIndex(1);
            EXPECT_TRUE(PumpUntil(sensors_moved, kPictureTimeout));
            PumpFor(300ms); // main-cycle passes: the relay byte goes out where the map says
            EXPECT_TRUE(map);
        }
        if (map) {
            map->List(HrdEntry::UprChanel)->setCurrentIndex(1);
            map->List(HrdEntry::UprAdr)->setCurrentIndex(1);
        }
        return map;
    }
    HrdMapTable StoredMap() {
        SettingsState file;
        LoadHrdIni(rig_.Program().State().Base, file);
        return file.HrdMap;
    }

    rig::StationRig rig_{TOLM_BIN_DIR};
};

TEST_F(BoardDialogsWithAlarms, MonitorGoesToPriorityOneAndRenamesReachTheWindows) {
    Start();
    StationProgram& program = rig_.Program();
    machine::Machine& hw = rig_.Machine();
    LiveTables& tables = rig_.Live().Tables;
    const int first = kCameraOfChip[0], second = kCameraOfChip[1];
    ASSERT_LT(tables.CamPriority[first], tables.CamPriority[second]);
    SensorWindow(1, 5, 2, 0);
    SensorWindow(2, 5, 2, 0);
    MonitorByAlarms(2);
    // Slot 3 turned to remote station 1 (no such station runs): its caption is the station's.
    {
        TFormAdjFound* dialog = program.OpenAdjFound(3);
        ASSERT_NE(dialog, nullptr);
        dialog->Model().RemSelect(1);
        dialog->OKBtnClick();
        tolm_test::DrainDeletes();
    }
    TFormChanel* remote = rig_.WindowInSlot(3);
    ASSERT_NE(remote, nullptr);
    const QString remote_caption =
        "1 : " + QString::fromStdString(Cp1251ToUtf8(remote->Window().RemCaptionBase));
    EXPECT_EQ(remote->windowTitle(), remote_caption);

    // Both windows ask for monitor 2: the camera of the higher priority takes it.
    hw.set_sensor(1, 5, false);
    EXPECT_TRUE(PumpUntil([&] { return hw.monitor_route(1, 2) == first; }, kPictureTimeout));
    PumpFor(500ms);
    EXPECT_EQ(hw.monitor_route(1, 2), first);

    // The second window's camera moved up to priority 1: it takes the monitor.
    Trigger(rig_, "PriorMenu");
    QPointer<TPriorForm> names = program.HardwareDialogs().Prior();
    ASSERT_TRUE(names);
    ASSERT_TRUE(names->Model().SelectRow(tables.CamPriority[second]));
    for (int i = 0; i < kCameraCount; ++i) {
        names->PriorUp()->click();
    }
    EXPECT_EQ(tables.CamPriority[second], 1);
    EXPECT_TRUE(PumpUntil([&] { return hw.monitor_route(1, 2) == second; }, kPictureTimeout));

    // Renamed: the local window showing the camera takes the name at once; the remote window
    // showing camera 10 of station 1 keeps its caption when local camera 10 is renamed.
    names->DG1()->EditName();
    ASSERT_NE(names->DG1()->Editor(), nullptr);
    names->DG1()->Editor()->selectAll();
    names->DG1()->Editor()->insert("Gate");
    EXPECT_EQ(rig_.WindowInSlot(2)->windowTitle(), "Gate");
    names->DG1()->FinishEdit();
    ASSERT_EQ(remote->Window().CamNumber, kCameraOfChip[2]);
    ASSERT_TRUE(names->Model().SelectRow(tables.CamPriority[kCameraOfChip[2]]));
    names->DG1()->EditName();
    ASSERT_NE(names->DG1()->Editor(), nullptr);
    names->DG1()->Editor()->selectAll();
    names->DG1()->Editor()->insert("Yard");
    names->DG1()->FinishEdit();
    EXPECT_EQ(tables.CamNames[static_cast<std::size_t>(kCameraOfChip[2])], "Yard");
    EXPECT_EQ(remote->windowTitle(), remote_caption);
    Find<QPushButton>(names, "OKBtn")->click();
    tolm_test::DrainDeletes();
    EXPECT_EQ(rig_.WindowInSlot(2)->windowTitle(), "Gate");
    EXPECT_EQ(remote->windowTitle(), remote_caption);
    EXPECT_EQ(hw.monitor_route(1, 2), second);

    hw.set_sensor(1, 5, true);
    rig_.CloseStation();
    tolm_test::DrainDeletes();
}

TEST_F(BoardDialogsWithAlarms, RelaysAndSensorsWorkWhereTheMapSays) {
    {
        std::ofstream ini(rig_.Root() / "sys" / "machine.ini");
        ini << "[board1]\nrelay_bus = 2\nrelay_address = 0x72\n"
               "sensor_bus = 3\nsensor_address = 0x75\n";
    }
    Start();
    machine::Machine& hw = rig_.Machine();
    SensorWindow(1, 5, 0, 3);
    ChanelWindow& window = rig_.WindowInSlot(1)->Window();

    // The default map looks on board 4 at 0x42 and 0x45: the closed sensor is not seen and
    // the relays never get a byte.
    hw.set_sensor(1, 5, false);
    PumpFor(1500ms);
    EXPECT_EQ(window.OutputActive, 0);
    EXPECT_EQ(hw.relay_byte(1), 0xFF);
    EXPECT_FALSE(hw.relay_energised(1, 3));

    // The map names them while the dialog is open: the sensor is read, the window alarms and
    // its relay byte goes to the old address; once the relays move too, the byte in force goes
    // to them at once, though it does not change.
    QPointer<TAdjHardForm> map = MapMoved([&] { return window.OutputActive != 0; });
    ASSERT_TRUE(map);
    EXPECT_TRUE(PumpUntil([&] { return hw.relay_energised(1, 3); }, kPictureTimeout));
    // Cancel: the old map again, in force and in "hrdini.pdt"; the opened sensor is not seen,
    // so the relay stays as it was last written.
    Find<QPushButton>(map, "CancelBtn")->click();
    tolm_test::DrainDeletes();
    EXPECT_TRUE(map.isNull());
    EXPECT_EQ(StoredMap(), kHrdMapDefaults);
    EXPECT_EQ(rig_.Program().State().Settings.HrdMap, kHrdMapDefaults);
    hw.set_sensor(1, 5, true);
    PumpFor(1500ms);
    EXPECT_TRUE(hw.relay_energised(1, 3));

    // OK: the new map in force and stored; the relay follows the sensor both ways.
    map = MapMoved([&] { return window.OutputActive == 0; });
    ASSERT_TRUE(map);
    Find<QPushButton>(map, "OKBtn")->click();
    tolm_test::DrainDeletes();
    const HrdMapTable moved = StoredMap();
    EXPECT_EQ(moved.UprChanel, 2);
    EXPECT_EQ(moved.UprAdr, 2);
    EXPECT_EQ(moved.SensChanel, 3);
    EXPECT_EQ(moved.SensAdr, 2);
    EXPECT_EQ(rig_.Program().State().Settings.HrdMap, moved);
    EXPECT_TRUE(PumpUntil([&] { return !hw.relay_energised(1, 3); }, kPictureTimeout));
    hw.set_sensor(1, 5, false);
    EXPECT_TRUE(PumpUntil([&] { return hw.relay_energised(1, 3); }, kPictureTimeout));
    hw.set_sensor(1, 5, true);
    EXPECT_TRUE(PumpUntil([&] { return !hw.relay_energised(1, 3); }, kPictureTimeout));

    rig_.CloseStation();
    tolm_test::DrainDeletes();
    EXPECT_EQ(hw.relay_byte(1), 255);
}

// What the dialogs set that a configuration holds, as one comparable value.
struct DialogSettings {
    decltype(LiveTables::AdcRange) AdcRange{};
    decltype(LiveTables::AutoGain) AutoGain{};
    std::array<bool, kChipCount + 1> NotchOff{};
    std::array<std::int32_t, kChipCount + 1> SwitchDelay{};
    bool PciFix = false;
    std::array<bool, kMonitorCount + 1> MonManual{}, MonByFind{};
    std::array<std::int32_t, kCameraCount + 1> CamPriority{};
    std::array<std::string, kCameraCount + 1> CamNames{};
    std::array<bool, 6> ReportFlags{};
    std::int32_t ReportDays = 0;
};

// The levels a configuration sets: those with automatic control off in `b` (with it on, a load
// keeps the level in force).
bool SameLevels(const DialogSettings& a, const DialogSettings& b) {
    for (std::size_t k = 1; k <= kChipCount; ++k) {
        for (std::size_t c = 1; c <= kCameraCount; ++c) {
            if (!b.AutoGain[k][c] && a.AdcRange[k][c] != b.AdcRange[k][c]) {
                return false;
            }
        }
    }
    return true;
}

// The names of the fields in which two sets differ, for a failure message.
std::string Differences(const DialogSettings& a, const DialogSettings& b) {
    std::string out;
    const auto field = [&](bool same, const char* name) {
        out += same ? "" : std::string(" ") + name;
    };
    field(SameLevels(a, b), "AdcRange");
    field(a.AutoGain == b.AutoGain, "AutoGain");
    field(a.NotchOff == b.NotchOff, "NotchOff");
    field(a.SwitchDelay == b.SwitchDelay, "SwitchDelay");
    field(a.PciFix == b.PciFix, "PciFix");
    field(a.MonManual == b.MonManual, "MonManual");
    field(a.MonByFind == b.MonByFind, "MonByFind");
    field(a.CamPriority == b.CamPriority, "CamPriority");
    field(a.CamNames == b.CamNames, "CamNames");
    field(a.ReportFlags == b.ReportFlags, "ReportFlags");
    field(a.ReportDays == b.ReportDays, "ReportDays");
    return out;
}

TEST_F(BoardDialogsWithAlarms, ConfigurationKeepsWhatTheDialogsSet) {
    Start();
    StationProgram& program = rig_.Program();
    LiveTables& tables = rig_.Live().Tables;
    StationConfiguration& conf = program.Configuration();
    const auto now = [&] {
        DialogSettings d;
        d.AdcRange = tables.AdcRange;
        d.AutoGain = tables.AutoGain;
        d.NotchOff = tables.NotchOff;
        d.SwitchDelay = tables.SwitchDelay;
        d.PciFix = conf.State().PciFix;
        d.MonManual = tables.MonManual;
        d.MonByFind = tables.MonByFind;
        d.CamPriority = tables.CamPriority;
        d.CamNames = tables.CamNames;
        d.ReportFlags = program.State().Base.ReportFlags;
        d.ReportDays = program.State().Base.ReportDays;
        return d;
    };
    const DialogSettings first = now();

    // Capture tuning: board 2 input 5 by hand at 40, the notch off, 120 ms, the PCI box.
    Trigger(rig_, "AdjADCMenu");
    QPointer<TAdjGainForm> gain = program.HardwareDialogs().AdjGain();
    ASSERT_TRUE(gain);
    Find<QSpinBox>(gain, "UpDown2")->setValue(2);
    Find<QSpinBox>(gain, "UpDown1")->setValue(5);
    Find<QCheckBox>(gain, "CB1")->setChecked(!first.AutoGain[2][5]);
    Find<QSlider>(gain, "ScrollBar1")->setValue(first.AdcRange[2][5] == 40 ? 41 : 40);
    Find<QCheckBox>(gain, "CB2")->setChecked(!first.NotchOff[2]);
    Find<QSlider>(gain, "DelayTB")->setValue(first.SwitchDelay[2] == 120 ? 130 : 120);
    Find<QCheckBox>(gain, "PCICB")->setChecked(!first.PciFix);
    Find<QPushButton>(gain, "OKBtn")->click();
    tolm_test::DrainDeletes();
    // Monitor modes: monitor 3 flipped both ways.
    Trigger(rig_, "MonControlMenu");
    QPointer<TFormMonControl> modes = program.HardwareDialogs().MonControl();
    ASSERT_TRUE(modes);
    Find<QSpinBox>(modes, "UpDown2")->setValue(3);
    Find<QCheckBox>(modes, "ManualCB")->setChecked(!first.MonManual[3]);
    Find<QCheckBox>(modes, "FindCB")->setChecked(!first.MonByFind[3]);
    Find<QPushButton>(modes, "OKBtn")->click();
    tolm_test::DrainDeletes();
    // Names: the camera of priority 3 one place up and renamed.
    Trigger(rig_, "PriorMenu");
    QPointer<TPriorForm> names = program.HardwareDialogs().Prior();
    ASSERT_TRUE(names);
    ASSERT_TRUE(names->Model().SelectRow(3));
    names->PriorUp()->click();
    names->DG1()->EditName();
    ASSERT_NE(names->DG1()->Editor(), nullptr);
    names->DG1()->Editor()->selectAll();
    names->DG1()->Editor()->insert("Gate");
    names->DG1()->FinishEdit();
    Find<QPushButton>(names, "OKBtn")->click();
    tolm_test::DrainDeletes();
    // Work-log settings: the network category flipped, 45 days.
    Trigger(rig_, "AdjRepMenu");
    QPointer<TRepForm> rep = program.LogDialogs().RepForm();
    ASSERT_TRUE(rep);
    rep->C(4)->click();
    rep->Edit1()->selectAll();
    rep->Edit1()->insert(first.ReportDays == 45 ? "46" : "45");
    Find<QPushButton>(rep, "OKBtn")->click();
    tolm_test::DrainDeletes();
    const DialogSettings second = now();
    EXPECT_NE(second.AdcRange[2][5], first.AdcRange[2][5]);
    EXPECT_EQ(Differences(second, first), " AutoGain NotchOff SwitchDelay PciFix MonManual "
                                          "MonByFind CamPriority CamNames ReportFlags ReportDays");

    // Saved as 2, then 1 and 2 loaded through the configurations dialog.
    program.Form().MenuItem("N1")->trigger();
    QPointer<TAdjConf> dialog = conf.AdjConf();
    ASSERT_TRUE(dialog);
    const auto carry = [&](int column, int row) {
        dialog->Model().MouseDown(column, row);
        dialog->Carry(dialog->Model().MouseUp(column, row));
        tolm_test::DrainDeletes();
    };
    carry(AdjConfModel::kSaveColumn, 2);
    EXPECT_EQ(conf.State().CurConf, 2);
    carry(AdjConfModel::kLoadColumn, 1);
    ASSERT_EQ(conf.State().CurConf, 1);
    EXPECT_EQ(Differences(now(), first), "") << "configuration 1 as it was stored";
    carry(AdjConfModel::kLoadColumn, 2);
    ASSERT_EQ(conf.State().CurConf, 2);
    EXPECT_EQ(Differences(now(), second), "") << "configuration 2 with what the dialogs set";
    ASSERT_TRUE(dialog);
    dialog->CancelBtnClick();
    tolm_test::DrainDeletes();
    rig_.CloseStation();
    tolm_test::DrainDeletes();
}

} // namespace
} // namespace station
