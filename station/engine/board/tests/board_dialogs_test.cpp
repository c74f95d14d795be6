// The capture tuning, control-monitor modes and board map dialogs' models over the fake board
// library and a temporary program folder.
#include "board/adj_gain_model.h"
#include "board/adj_hard_model.h"
#include "board/mon_control_model.h"

#include "base/local_clock.h"
#include "base/tests/program_dir_fixture.h"
#include "board_fixture.h"
#include "settings/settings_files.h"

namespace station {
namespace {

using test::FakeBoard;

// Line n reads "Ln"; the work log's day is 2026-12-10.
class DialogTest : public test::ProgramDirTest {
protected:
    // Every report category is on and the clock is fixed, so the day's work-log file name is
    // known; language line n reads "Ln", so the expected log lines name the line numbers used.
    void SetUp() override {
        ProgramDirTest::SetUp();
        base_.ReportFlags.fill(true);
        base_.LocalClock = [] { return LocalDateTime{2026, 12, 10, 18, 0, 0, 0}; };
        std::string lang;
        for (int n = 0; n < 320; ++n) {
            lang += "L" + std::to_string(n) + "\n";
        }
        base_.LangList.SetText(lang);
    }
    // The day's work-log lines without the time.
    std::vector<std::string> log() const {
        // Assumes each line ends in "\r\n"; the first three characters are kept and characters
        // 3..11, the time, are dropped.
        std::vector<std::string> lines;
        std::string all = text("20261210.rpt");
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t end = all.find("\r\n", at);
            const std::string line = all.substr(at, end - at);
            lines.push_back(line.substr(0, 3) + line.substr(12));
            at = end + 2;
        }
        return lines;
    }
    // Removing the log file makes the next log() show only lines written after it.
    void clear_log() const { std::filesystem::remove(path("20261210.rpt")); }
};

// ---- Capture tuning ----

class AdjGainTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The bridge value 0x10 lacks both bits 1 and 2 (0x10 & 6 = 0), so a fix has something to
        // write.
        fake_.bridge_present = 1;
        fake_.bridge_value = 0x10;
        lib_.Bind(test::FakeBoardResolver(fake_), {true, true, true, true});
        bridge_.Read(lib_);
        // The calls made by Bind and Read are cleared so each test sees only its own.
        fake_.ClearCalls();
    }
    FakeBoard fake_;
    BoardLibrary lib_;
    HostBridge bridge_;
    LiveTables tables_;
    bool pci_fix_ = false;
    // Declared last because members are initialised in declaration order, so every object the
    // model refers to already exists.
    AdjGainModel model_{{base_, tables_, pci_fix_, bridge_, lib_}};
};

TEST_F(AdjGainTest, ControlsWriteTheSelectedEntryOnly) {
    model_.FormShow();
    tables_.NotchOff[3] = true;
    tables_.SwitchDelay[3] = 120;
    tables_.AdcRange[3][7] = 33;
    tables_.AutoGain[3][7] = false;

    model_.BoardChanged(2);
    model_.InputChanged(5);
    // With automatic control on for this input the level control starts disabled; AutoClick(false)
    // enables it.
    EXPECT_FALSE(model_.Controls().LevelOn);
    model_.AutoClick(false);
    EXPECT_TRUE(model_.Controls().LevelOn);
    model_.LevelChange(40);
    EXPECT_EQ(tables_.AdcRange[2][5], 40);
    EXPECT_FALSE(tables_.AutoGain[2][5]);
    // Neighbouring inputs and boards keep the default level 20, so only AdcRange[2][5] changed.
    EXPECT_EQ(tables_.AdcRange[2][4], 20);
    EXPECT_EQ(tables_.AdcRange[1][5], 20);

    // The input is set before the board, and the controls then show board 3's notch, delay and
    // level for input 7, so the input survives a board change.
    model_.InputChanged(7);
    model_.BoardChanged(3);
    const AdjGainControls& c = model_.Controls();
    EXPECT_EQ(c.Board, 3);
    EXPECT_EQ(c.Input, 7);
    EXPECT_TRUE(c.NotchOff);
    EXPECT_EQ(c.Delay, 120);
    EXPECT_EQ(c.Level, 33);
    EXPECT_TRUE(c.LevelOn);

    // Automatic control moved the level: the timer shows it.
    tables_.AdcRange[3][7] = 50;
    // The timer rereads the table, so a level moved by automatic control shows in the controls.
    model_.Timer1Timer();
    EXPECT_EQ(model_.Controls().Level, 50);
}

TEST_F(AdjGainTest, CancelRestoresEveryBoardAndLogsOnlyADifference) {
    model_.FormShow();
    const LiveTables before = tables_;
    // Changes every board, every input and the PCI fix, so that Cancel must restore all of them.
    for (int k = 1; k <= kChipCount; ++k) {
        model_.BoardChanged(k);
        model_.NotchClick(true);
        model_.DelayChange(10 * k);
        for (int a = 1; a <= kCameraCount; ++a) {
            model_.InputChanged(a);
            model_.AutoClick(false);
            model_.LevelChange(a + k);
        }
    }
    model_.PciClick(true);
    model_.CancelBtnClick();
    EXPECT_EQ(tables_.AdcRange, before.AdcRange);
    EXPECT_EQ(tables_.AutoGain, before.AutoGain);
    EXPECT_EQ(tables_.NotchOff, before.NotchOff);
    EXPECT_EQ(tables_.SwitchDelay, before.SwitchDelay);
    EXPECT_FALSE(pci_fix_);
    // Called twice, yet the close line appears once in the log, so a second FormDestroy writes
    // nothing.
    model_.FormDestroy();
    model_.FormDestroy();
    // Expected order: the open line, the PCI write of 0x16, the start value 0x10 written back by
    // Cancel, the change line, L241, then the close line.
    EXPECT_EQ(log(), (std::vector<std::string>{"02 L245 \"L271\" L246", "05 L293 00000016",
                                               "05 L294 00000010", "02 L248 \"L271\" L249",
                                               "02 L241", "02 L245 \"L271\" L247"}));

    // OK or Cancel without a difference: no change line. A level moved and moved back is none.
    clear_log();
    // A fresh model on the same tables: turning automatic control off and on again leaves nothing
    // different, so OK logs no change line.
    AdjGainModel again{{base_, tables_, pci_fix_, bridge_, lib_}};
    again.FormShow();
    again.AutoClick(false);
    again.AutoClick(true);
    again.OKBtnClick();
    again.FormDestroy();
    EXPECT_EQ(log(), (std::vector<std::string>{"02 L245 \"L271\" L246", "02 L245 \"L271\" L247"}));

    // A change by automatic control counts as a difference at OK.
    clear_log();
    AdjGainModel third{{base_, tables_, pci_fix_, bridge_, lib_}};
    third.FormShow();
    // The table changes behind the model between FormShow and OK, as automatic control would
    // change it.
    tables_.AdcRange[4][16] = 1;
    third.OKBtnClick();
    EXPECT_EQ(log(), (std::vector<std::string>{"02 L245 \"L271\" L246", "02 L248 \"L271\" L249"}));
}

TEST_F(AdjGainTest, PciRule) {
    // The fake writes call arguments in decimal: 0x10 | 6 = 0x16 is 22, and the start value 0x10
    // is 16.
    const struct {
        const char* what;
        BYTE present;
        DWORD value;
        bool click;
        bool cancel;
        std::vector<std::string> calls;
        std::vector<std::string> hardware_log;
    } cases[] = {
        {"set", 1, 0x10, true, false, {"TarvoWriteBridgePCIInfo(22)"}, {"05 L293 00000016"}},
        {"clear", 1, 0x10, false, false, {"TarvoWriteBridgePCIInfo(16)"}, {"05 L294 00000010"}},
        {"bits already set", 1, 0x16, true, false, {}, {}},
        {"no bridge", 0, 0x10, true, false, {}, {}},
        // Cancel writes the start value back even with PciFix as it was.
        {"cancel",
         1,
         0x10,
         true,
         true,
         {"TarvoWriteBridgePCIInfo(22)", "TarvoWriteBridgePCIInfo(16)"},
         {"05 L293 00000016", "05 L294 00000010"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_log();
        fake_.bridge_present = c.present;
        fake_.bridge_value = c.value;
        // A new HostBridge for each case reads that case's fake values, and the fix flag starts
        // false each time.
        HostBridge bridge;
        bridge.Read(lib_);
        bool fix = false;
        AdjGainModel m{{base_, tables_, fix, bridge, lib_}};
        m.FormShow();
        EXPECT_EQ(m.Controls().PciOn, c.present != 0);
        // The group caption line depends only on whether a bridge is present.
        EXPECT_EQ(m.PciGroupLine(), c.present != 0 ? 290 : 291);
        // Calls made during FormShow are cleared so that only the click and Cancel are compared.
        fake_.ClearCalls();
        m.PciClick(c.click);
        EXPECT_EQ(fix, c.click);
        if (c.cancel) {
            m.CancelBtnClick();
            // Cancel resets the fix flag as well as writing back the start value, so the cancel
            // case shows two writes.
            EXPECT_FALSE(fix);
        }
        EXPECT_EQ(fake_.calls, c.calls);
        std::vector<std::string> hardware;
        // Only category-5 lines are compared; the open, change and close lines are category 2.
        for (const std::string& line : log()) {
            if (line.starts_with("05")) {
                hardware.push_back(line);
            }
        }
        EXPECT_EQ(hardware, c.hardware_log);
    }
}

// ---- Control-monitor modes ----

TEST(MonControlModelTest, TicksStayWithTheirMonitorAndCancelRestoresAllEight) {
    LiveTables tables;
    // Entry 0 is unused because monitors are indexed from 1, so monitor 1 starts with manual on.
    tables.MonManual = {false, true, false, false, true};
    tables.MonByFind = {false, false, true, false, true};
    const LiveTables before = tables;
    MonControlModel m{tables};
    m.FormShow();
    EXPECT_EQ(m.Monitor(), 1);
    EXPECT_TRUE(m.Manual());
    m.MonitorChanged(2);
    m.ManualClick(true);
    m.MonitorChanged(3);
    // Monitor 3 shows its own tick, not the one just set on monitor 2.
    EXPECT_FALSE(m.Manual());
    m.FindClick(false);
    m.MonitorChanged(2);
    EXPECT_TRUE(m.Manual());
    EXPECT_TRUE(tables.MonManual[2]);
    // Flips both ticks on every monitor so that Cancel has to restore all of them.
    for (int k = 1; k <= kMonitorCount; ++k) {
        m.MonitorChanged(k);
        m.ManualClick(!m.Manual());
        m.FindClick(!m.ByFind());
    }
    m.CancelBtnClick();
    EXPECT_EQ(tables.MonManual, before.MonManual);
    EXPECT_EQ(tables.MonByFind, before.MonByFind);
}

// ---- Board map ----

class AdjHardTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Default map and no pacing between I2C transactions, since a Delay of 0 turns pacing off.
        settings_.HrdMap = kHrdMapDefaults;
        lib_.Bind(test::FakeBoardResolver(fake_), {true, true, true, true});
        control_.Settings.Delay = 0;
    }
    HrdMapTable saved() const {
        SettingsState s;
        // Reads the map back from the ini file in the program folder, which shows what the dialog
        // saved.
        LoadHrdIni(base_, s);
        return s.HrdMap;
    }
    FakeBoard fake_;
    BoardLibrary lib_;
    SettingsState settings_;
    std::array<bool, kChipCount> present_{true, true, true, true};
    BoardControl control_{lib_, present_, settings_.HrdMap};
};

TEST_F(AdjHardTest, ListsAndSelection) {
    // Address lists show the address bytes in hex; the channel list shows boards 1 to 4.
    EXPECT_EQ(AdjHardModel::Items(HrdEntry::SensAdr), (std::vector<std::string>{"45", "75"}));
    EXPECT_EQ(AdjHardModel::Items(HrdEntry::CommAdr), (std::vector<std::string>{"4C"}));
    EXPECT_EQ(AdjHardModel::Items(HrdEntry::UprChanel),
              (std::vector<std::string>{"1", "2", "3", "4"}));
    AdjHardModel m{base_, settings_, &control_};
    // Selected answers the list index, so the default relay board 4 gives 3; a map entry outside
    // the list answers -1.
    EXPECT_EQ(m.Selected(HrdEntry::UprChanel), 3);
    settings_.HrdMap.SensAdr = 9;
    EXPECT_EQ(m.Selected(HrdEntry::SensAdr), -1);
}

TEST_F(AdjHardTest, CancelRestoresEveryEntryAndTheFileHoldsTheOldMap) {
    AdjHardModel m{base_, settings_, &control_};
    m.FormShow();
    m.Select(HrdEntry::SensAdr, 1);
    // List index 1 stores map value 2: each map entry is its list index plus one.
    EXPECT_EQ(settings_.HrdMap.SensAdr, 2);
    const HrdEntry all[] = {HrdEntry::CommChanel, HrdEntry::DacChanel, HrdEntry::SensChanel,
                            HrdEntry::UprAdr, HrdEntry::UprChanel};
    for (const HrdEntry e : all) {
        m.Select(e, 1);
    }
    m.Select(HrdEntry::UprAdr, 5); // out of the list: ignored
    EXPECT_EQ(settings_.HrdMap.UprAdr, 2);
    m.CancelBtnClick();
    EXPECT_EQ(settings_.HrdMap, kHrdMapDefaults);
    // FormDestroy answers true here, and the saved file holds the default map, not the changes
    // made before Cancel.
    EXPECT_TRUE(m.FormDestroy());
    EXPECT_EQ(saved(), kHrdMapDefaults);
    EXPECT_EQ(log(), (std::vector<std::string>{"02 L245 \"L161\" L246", "02 L248 \"L161\" L249",
                                               "02 L241", "02 L245 \"L161\" L247"}));
}

TEST_F(AdjHardTest, UnchangedOkLogsOpenAndCloseOnlyAndSavesTheMap) {
    settings_.HrdMap.SensAdr = 2;
    AdjHardModel m{base_, settings_, &control_};
    m.FormShow();
    m.Select(HrdEntry::DacChanel, 2);
    // Index 0 is the default DAC channel, so the map ends unchanged and no change line is logged.
    m.Select(HrdEntry::DacChanel, 0); // back again: no difference
    m.OKBtnClick();
    m.FormDestroy();
    m.FormDestroy();
    EXPECT_EQ(log(), (std::vector<std::string>{"02 L245 \"L161\" L246", "02 L245 \"L161\" L247"}));
    // The map set before the dialog opened is saved as it stands.
    EXPECT_EQ(saved().SensAdr, 2);

    // Freed from outside after a change: no restore, the change line is not written, the new
    // map is saved.
    clear_log();
    AdjHardModel freed{base_, settings_, &control_};
    freed.FormShow();
    freed.Select(HrdEntry::UprChanel, 1);
    // FormDestroy without OK or Cancel keeps and saves the changed map; relay list index 1 becomes
    // map value 2.
    freed.FormDestroy();
    EXPECT_EQ(saved().UprChanel, 2);
    EXPECT_EQ(log(), (std::vector<std::string>{"02 L245 \"L161\" L246", "02 L245 \"L161\" L247"}));
}

TEST_F(AdjHardTest, MovedDevicesGetTheValuesInForceAtTheirNextWrite) {
    // What was sent before the move: level 30 for chip 1 on board 1, relays 0xF0 on board 4,
    // camera 3 on chip 2's multiplexer and monitor 1.
    control_.WriteCameraLevel(30, 1);
    control_.RelayByte = 0xF0;
    control_.WriteRelayOutputs();
    control_.CaptureMuxWanted[1] = 3;
    control_.SwitchCaptureMux(false, 2);
    control_.MonitorMuxWanted[0] = 3;
    control_.SwitchMonitorMux(1);
    fake_.ClearCalls();

    AdjHardModel m{base_, settings_, &control_};
    m.FormShow();
    // Unmoved devices: nothing goes out again.
    control_.WriteCameraLevel(30, 1);
    control_.WriteRelayOutputs();
    // With the map unchanged, the level and the relay byte equal what was sent, so no call goes
    // out.
    EXPECT_TRUE(fake_.calls.empty());

    m.Select(HrdEntry::DacChanel, 1);  // DAC to board 2
    m.Select(HrdEntry::UprChanel, 2);  // relays to board 3
    m.Select(HrdEntry::CommChanel, 2); // multiplexer to board 3
    // Each moved device gets its value again though the value did not change; the last argument of
    // each call is board - 1, and every multiplexer write is followed by a read at 0x4D, the
    // multiplexer address with its low bit set.
    control_.WriteCameraLevel(30, 1);
    control_.WriteRelayOutputs();
    control_.SwitchCaptureMux(false, 2);
    control_.SwitchMonitorMux(1);
    using C = FakeBoard;
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{C::Call("I2CHWWrite3", {0x48, 0xF0, 30, 1}),
                                                     C::Call("I2CHWWrite2", {0x42, 0xF0, 2}),
                                                     C::Call("I2CHWWrite2", {0x4C, 16 + 2, 2}),
                                                     C::Call("I2CHWRead", {0x4D, 2}),
                                                     C::Call("I2CHWWrite2", {0x4C, 0x40 + 2, 2}),
                                                     C::Call("I2CHWRead", {0x4D, 2})}));

    // A sensor move forgets nothing sent.
    fake_.ClearCalls();
    // Sensors keep no sent value, so moving them forces no writes.
    m.Select(HrdEntry::SensAdr, 1);
    control_.WriteCameraLevel(30, 1);
    control_.WriteRelayOutputs();
    EXPECT_TRUE(fake_.calls.empty());
}

} // namespace
} // namespace station
