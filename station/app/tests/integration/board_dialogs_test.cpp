// The hardware settings dialogs on the virtual board, through their menu items: a level with
// automatic control off reaches the DAC only once the board map names the DAC's real bus (and
// then at once, though the level did not change) and darkens the picture by its gain,
// "hrdini.pdt" holds the new map; the notch
// box sets bit 7 of both decoder registers; the PCI box writes the host bridge and logs it,
// Cancel restores it; a window's monitor menu moves the crosspoint only while manual mode is
// ticked; a rename re-captions the window and Cancel brings the old caption back.
#include "board_dialogs_fixture.h"
#include "widget_input.h"

#include "settings/settings_files.h"
#include "ui/common/qt_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace station {
namespace {

using board_dialogs_test::Find;
using board_dialogs_test::Trigger;

using namespace std::chrono_literals;
using rig::PumpFor;
using rig::PumpUntil;

constexpr auto kStartTimeout = 20s;

// The mean luma above black (16) of a camera window's picture, or -1 without one.
double LumaAboveBlack(TFormChanel& window) {
    const QImage picture = window.Panel1()->Picture().convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) {
        return -1;
    }
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            sum += 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
        }
    }
    // RGB spans 0-255 for studio luma 16-235.
    return sum / (static_cast<double>(picture.width()) * picture.height()) * 219.0 / 255.0;
}

class BoardDialogsOnBoard : public ::testing::Test {
protected:
    std::uint32_t bridge() {
        machine::Machine& m = rig_.Machine();
        const machine::PciLocation at = m.bridge_location().value();
        std::uint32_t v = 0;
        m.pci_read(at.bus, at.device, at.function, 0x50, &v, 4);
        return v;
    }
    bool notch_bits(int chip) {
        return (rig_.Machine().read_register(chip, 0x2C) & 0x80) != 0 &&
               (rig_.Machine().read_register(chip, 0xAC) & 0x80) != 0;
    }
    std::string work_log() {
        std::string all;
        for (const auto& e : std::filesystem::directory_iterator(rig_.Root() / "program")) {
            if (e.path().extension() == ".rpt") {
                std::ifstream in(e.path(), std::ios::binary);
                all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return all;
    }

    rig::StationRig rig_{TOLM_BIN_DIR};
};

TEST_F(BoardDialogsOnBoard, TuningMapMonitorsAndNames) {
    // The DAC hangs on chip 2's bus; the station's map starts with it on chip 1.
    {
        std::ofstream ini(rig_.Root() / "sys" / "machine.ini");
        ini << "[machine]\nbridge_dword50 = 0x10\n[board1]\ndac_bus = 2\n";
    }
    ASSERT_EQ(rig_.StartOnEveryChip(false), "");
    ASSERT_TRUE(PumpUntil([&] { return rig_.Program().Form().isVisible(); }, kStartTimeout));
    StationProgram& program = rig_.Program();
    program.Form().PassBut()->click(); // no password: full access
    TFormChanel* window = rig_.AddWindow(1, 3);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig::CameraShown(*window) == 3; }, 15s));
    BoardDialogs& dialogs = program.HardwareDialogs();
    // Every work-log category on (a fresh station logs none).
    program.State().Base.ReportFlags.fill(true);
    const std::string log_before = work_log();

    // Capture tuning: chip 1 input 3, automatic off, level 50; the notch box.
    Trigger(rig_, "AdjADCMenu");
    QPointer<TAdjGainForm> gain = dialogs.AdjGain();
    ASSERT_TRUE(gain);
    Find<QSpinBox>(gain, "UpDown1")->setValue(3);
    Find<QCheckBox>(gain, "CB1")->setChecked(false);
    Find<QSlider>(gain, "ScrollBar1")->setValue(50);
    Find<QCheckBox>(gain, "CB2")->setChecked(true);
    EXPECT_TRUE(PumpUntil([&] { return notch_bits(1); }, 5s));
    // The PCI box: written and logged; Cancel writes the start value back.
    ASSERT_TRUE(Find<QCheckBox>(gain, "PCICB")->isEnabled());
    Find<QCheckBox>(gain, "PCICB")->setChecked(true);
    EXPECT_EQ(bridge(), 0x16u);
    const std::string written = program.State().Base.LangList[293] + " 00000016";
    EXPECT_NE(work_log().find(written, log_before.size()), std::string::npos);
    Find<QPushButton>(gain, "CancelBtn")->click();
    tolm_test::DrainDeletes();
    EXPECT_TRUE(gain.isNull());
    EXPECT_EQ(bridge(), 0x10u);
    EXPECT_FALSE(program.Live().Tables.NotchOff[1]);
    EXPECT_TRUE(PumpUntil([&] { return !notch_bits(1); }, 5s));

    // Again with OK: the level stays, but the DAC is not where the map says.
    Trigger(rig_, "AdjADCMenu");
    gain = dialogs.AdjGain();
    ASSERT_TRUE(gain);
    Find<QSpinBox>(gain, "UpDown1")->setValue(3);
    Find<QCheckBox>(gain, "CB1")->setChecked(false);
    Find<QSlider>(gain, "ScrollBar1")->setValue(50);
    Find<QPushButton>(gain, "OKBtn")->click();
    tolm_test::DrainDeletes();
    PumpFor(500ms);
    EXPECT_NE(rig_.Machine().dac_level(1, 1), 50);

    // The DAC never heard from the station: chip 1's picture still has gain 1.
    EXPECT_EQ(rig_.Machine().dac_level(1, 1), 32);
    const double bright = LumaAboveBlack(*window);
    ASSERT_GT(bright, 20.0);

    // The board map: the DAC on board 2. The unchanged level goes out at once, and the
    // picture darkens by the gain (96 - 50) / 64.
    Trigger(rig_, "AdjHardMenu");
    QPointer<TAdjHardForm> map = dialogs.AdjHard();
    ASSERT_TRUE(map);
    map->List(HrdEntry::DacChanel)->setCurrentIndex(1);
    EXPECT_TRUE(PumpUntil([&] { return rig_.Machine().dac_level(1, 1) == 50; }, 5s));
    constexpr double kGain = (96.0 - 50.0) / 64.0;
    EXPECT_TRUE(PumpUntil(
        [&] {
            const double now = LumaAboveBlack(*window);
            return now > bright * (kGain - 0.08) && now < bright * (kGain + 0.08);
        },
        5s))
        << "luma above black " << LumaAboveBlack(*window) << ", was " << bright;
    Find<QPushButton>(map, "OKBtn")->click();
    tolm_test::DrainDeletes();
    SettingsState file;
    LoadHrdIni(program.State().Base, file);
    EXPECT_EQ(file.HrdMap.DacChanel, 2);

    // Monitor 2 by hand: off, the window's menu does nothing; on, it routes camera 3.
    const int routed = rig_.Machine().monitor_route(1, 2);
    ASSERT_NE(routed, 3);
    Trigger(rig_, "MonControlMenu");
    QPointer<TFormMonControl> modes = dialogs.MonControl();
    ASSERT_TRUE(modes);
    Find<QSpinBox>(modes, "UpDown2")->setValue(2);
    Find<QCheckBox>(modes, "ManualCB")->setChecked(false);
    Find<QPushButton>(modes, "OKBtn")->click();
    tolm_test::DrainDeletes();
    QAction* mon2 = window->MonSelectMenu()->findChild<QAction*>("Mon2");
    ASSERT_NE(mon2, nullptr);
    mon2->trigger();
    PumpFor(300ms);
    EXPECT_EQ(rig_.Machine().monitor_route(1, 2), routed);
    Trigger(rig_, "MonControlMenu");
    modes = dialogs.MonControl();
    ASSERT_TRUE(modes);
    Find<QSpinBox>(modes, "UpDown2")->setValue(2);
    Find<QCheckBox>(modes, "ManualCB")->setChecked(true);
    Find<QPushButton>(modes, "OKBtn")->click();
    tolm_test::DrainDeletes();
    mon2->trigger();
    EXPECT_TRUE(PumpUntil([&] { return rig_.Machine().monitor_route(1, 2) == 3; }, 5s));

    // Camera 3 renamed: its window's caption follows; Cancel brings the old one back.
    const QString old_caption = window->windowTitle();
    Trigger(rig_, "PriorMenu");
    QPointer<TPriorForm> names = dialogs.Prior();
    ASSERT_TRUE(names);
    ASSERT_TRUE(names->Model().SelectRow(program.Live().Tables.CamPriority[3]));
    names->DG1()->EditName();
    ASSERT_NE(names->DG1()->Editor(), nullptr);
    names->DG1()->Editor()->selectAll();
    names->DG1()->Editor()->insert("Gate");
    EXPECT_EQ(window->windowTitle(), "Gate");
    Find<QPushButton>(names, "CancelBtn")->click();
    tolm_test::DrainDeletes();
    EXPECT_EQ(window->windowTitle(), old_caption);

    rig_.CloseStation();
    tolm_test::DrainDeletes();
}

} // namespace
} // namespace station
