// The capture tuning, control-monitor modes, board map and camera names dialogs offscreen:
// their texts and controls, the controls writing the tables, Escape as Cancel, Return in the
// camera names, a free from outside keeping the edits; a screenshot of each.
#include "ui/board/adj_gain_form.h"
#include "ui/board/adj_hard_form.h"
#include "ui/board/mon_control_form.h"
#include "ui/camera/prior_form.h"
#include "ui/common/qt_text.h"

#include "base/language.h"
#include "base/local_clock.h"
#include "settings/settings_files.h"
#include "base/language_lines.h"
#include "event_loop.h"
#include "full_disk.h"
#include "temp_dir.h"
#include "widget_input.h"

#include <platform/ui_recorder.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace station;

// A failed screenshot is recorded as a non-fatal expectation, so the test goes on.
void save(QWidget& w, const char* name) {
    EXPECT_TRUE(tolm_test::SaveScreenshot(w, TOLM_SCREENSHOT_DIR, name));
}

// Only a press is sent, synchronously, so the handlers have run on return. Deletion queued by a
// close still needs DrainDeletesAndEvents.
void key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void escape(QWidget* w) {
    // Escape takes the dialogs' Cancel path.
    key(w, Qt::Key_Escape);
}

class BoardForms : public ::testing::Test {
protected:
    void SetUp() override {
        // Titles and texts are compared with this language file's lines, so without it nothing
        // else can be checked.
        ASSERT_TRUE(base.LangList.LoadFromFile(std::filesystem::path(TOLM_BIN_DIR) / "tolm.lng"));
        // The report and hrdini.pdt go into the temporary directory and vanish with it.
        base.ProgramDir = program.path().string();
        // All report flags are on, so the closing line of a freed dialog reaches the report.
        base.ReportFlags.fill(true);
        // A fixed clock gives the report file a known name for log().
        base.LocalClock = [] { return LocalDateTime{2026, 12, 10, 18, 0, 0, 0}; };
    }
    std::string log() const {
        // If the file is missing the stream fails and the range is empty, giving an empty string.
        std::ifstream in(program.path() / "20261210.rpt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    QString lang(int n) const { return LangText(base.LangList, n); }

    tolm_test::TempDir program{"tolm-board-forms"};
    BaseState base;
    DialogRegistry registry;
    // Members are destroyed in reverse order, so tables go before registry; tests that leave a
    // dialog open free it themselves before returning.
    LiveTables tables;
};

TEST_F(BoardForms, CaptureTuning) {
    BoardLibrary library; // board control off: nothing reaches a bridge
    HostBridge bridge;
    // With the bridge present the PCI group is usable and takes the first of its two titles.
    bridge.BridgePresent = true;
    bool pci_fix = false;
    auto* d = OpenSettingsDialog<TAdjGainForm>(registry, SettingsDialog::AdjGain, [&] {
        return new TAdjGainForm({base, tables, pci_fix, bridge, library});
    });
    ASSERT_NE(d, nullptr);
    // QPointer turns null when the dialog is deleted, which shows that Escape really destroyed it.
    QPointer<TAdjGainForm> held(d);
    EXPECT_EQ(d->windowTitle(), lang(271));
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(tolm_test::FindChild<QGroupBox>(d, "PCIGB")->title(), lang(290));
    EXPECT_EQ(tolm_test::FindChild<QCheckBox>(d, "CB2")->text(), lang(196));
    // An active timer shows that FormShow ran during OpenSettingsDialog.
    EXPECT_TRUE(d->Timer1()->isActive());
    auto* level = tolm_test::FindChild<QSlider>(d, "ScrollBar1");
    EXPECT_EQ(level->maximum(), 63);
    EXPECT_EQ(level->tickInterval(), 2);
    EXPECT_EQ(tolm_test::FindChild<QSlider>(d, "DelayTB")->tickInterval(), 10);
    EXPECT_FALSE(level->isEnabled()); // automatic on

    // Board 2 and input 5 select the table cell [2][5] written below.
    tolm_test::FindChild<QSpinBox>(d, "UpDown2")->setValue(2);
    tolm_test::FindChild<QSpinBox>(d, "UpDown1")->setValue(5);
    // Unchecking automatic re-renders with LevelOn true, which enables the level bar.
    tolm_test::FindChild<QCheckBox>(d, "CB1")->setChecked(false);
    EXPECT_TRUE(level->isEnabled());
    level->setValue(40);
    EXPECT_EQ(tables.AdcRange[2][5], 40);
    EXPECT_EQ(tolm_test::FindChild<QLabel>(d, "Label2")->text(), "40");
    tolm_test::FindChild<QCheckBox>(d, "PCICB")->setChecked(true);
    EXPECT_TRUE(pci_fix);
    // Automatic control moves the shown level on the timer.
    tables.AdcRange[2][5] = 12;
    // Running the loop lets the 100 ms timer tick, so the model reads the new table value and
    // render shows it.
    EXPECT_TRUE(tolm_test::RunLoopUntil(
        [&] { return tolm_test::FindChild<QLabel>(d, "Label2")->text() == "12"; }));
    save(*d, "adj_gain_form.png");

    escape(d);
    tolm_test::DrainDeletesAndEvents();
    EXPECT_TRUE(held.isNull());
    EXPECT_FALSE(registry.IsOpen(SettingsDialog::AdjGain));
    // Cancel undoes this opening's edits: the level is back at 20, automatic is on again and the
    // PCI flag is off.
    EXPECT_EQ(tables.AdcRange[2][5], 20);
    EXPECT_TRUE(tables.AutoGain[2][5]);
    EXPECT_FALSE(pci_fix);

    // Without the bridge the PCI group shows line 291 and cannot be used; freed from outside,
    // the edits stay and the closing line is written.
    bridge.BridgePresent = false;
    // The same dialog reopens with the bridge gone, so the model picks the other PCI title.
    d = OpenSettingsDialog<TAdjGainForm>(registry, SettingsDialog::AdjGain, [&] {
        return new TAdjGainForm({base, tables, pci_fix, bridge, library});
    });
    EXPECT_EQ(tolm_test::FindChild<QGroupBox>(d, "PCIGB")->title(), lang(291));
    EXPECT_FALSE(tolm_test::FindChild<QCheckBox>(d, "PCICB")->isEnabled());
    tolm_test::FindChild<QCheckBox>(d, "CB2")->setChecked(true);
    // Freed from outside, with no Cancel, so the notch edit stays.
    registry.Free(SettingsDialog::AdjGain);
    tolm_test::DrainDeletesAndEvents();
    // The notch box writes NotchOff for the board shown, here index 1.
    EXPECT_TRUE(tables.NotchOff[1]);
    const std::string closed = StationText(lang(247));
    // rfind finds the closing line anywhere in the report, at its last occurrence.
    EXPECT_NE(log().rfind(closed), std::string::npos);
}

TEST_F(BoardForms, MonitorModes) {
    // All five flags start false, so any true value below comes from the dialog.
    tables.MonManual = {false, false, false, false, false};
    auto* d = OpenSettingsDialog<TFormMonControl>(registry, SettingsDialog::MonControl, [&] {
        return new TFormMonControl(base.LangList, tables);
    });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), lang(162));
    EXPECT_EQ(tolm_test::FindChild<QCheckBox>(d, "ManualCB")->text(), lang(163));
    tolm_test::FindChild<QSpinBox>(d, "UpDown2")->setValue(2);
    // Checking the box writes MonManual[2] straight away, before OK.
    tolm_test::FindChild<QCheckBox>(d, "ManualCB")->setChecked(true);
    tolm_test::FindChild<QSpinBox>(d, "UpDown2")->setValue(3);
    EXPECT_FALSE(tolm_test::FindChild<QCheckBox>(d, "ManualCB")->isChecked());
    tolm_test::FindChild<QSpinBox>(d, "UpDown2")->setValue(2);
    EXPECT_TRUE(tolm_test::FindChild<QCheckBox>(d, "ManualCB")->isChecked());
    EXPECT_TRUE(tables.MonManual[2]);
    save(*d, "mon_control_form.png");
    escape(d);
    tolm_test::DrainDeletesAndEvents();
    // Escape restores the flag as it was when the dialog opened.
    EXPECT_FALSE(tables.MonManual[2]);
    EXPECT_FALSE(registry.IsOpen(SettingsDialog::MonControl));

    // Freed from outside: no restore.
    d = OpenSettingsDialog<TFormMonControl>(registry, SettingsDialog::MonControl, [&] {
        return new TFormMonControl(base.LangList, tables);
    });
    ASSERT_NE(d, nullptr);
    tolm_test::FindChild<QSpinBox>(d, "UpDown2")->setValue(4);
    tolm_test::FindChild<QCheckBox>(d, "FindCB")->setChecked(true);
    registry.Free(SettingsDialog::MonControl);
    tolm_test::DrainDeletesAndEvents();
    EXPECT_FALSE(registry.IsOpen(SettingsDialog::MonControl));
    // A free from outside keeps the detection flag set for monitor 4.
    EXPECT_TRUE(tables.MonByFind[4]);
}

TEST_F(BoardForms, BoardMap) {
    SettingsState settings;
    settings.HrdMap = kHrdMapDefaults;
    auto* d = OpenSettingsDialog<TAdjHardForm>(registry, SettingsDialog::AdjHard, [&] {
        // A null BoardControl means the dialog edits and saves the map without reaching a board.
        return new TAdjHardForm(base, settings, nullptr);
    });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), lang(161));
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(tolm_test::FindChild<QGroupBox>(d, "Sens_GB")->title(), lang(284));
    EXPECT_EQ(tolm_test::FindChild<QLabel>(d, "Upr_Chanel_L")->text(), lang(279));
    QComboBox* sens = d->List(HrdEntry::SensAdr);
    EXPECT_EQ(sens->itemText(1), "75");
    EXPECT_EQ(d->List(HrdEntry::UprChanel)->currentText(), "4");
    sens->setCurrentIndex(1);
    // The stored number is the list index plus one here: index 1 gives 2, and below index 2 gives
    // 3.
    EXPECT_EQ(settings.HrdMap.SensAdr, 2);
    save(*d, "adj_hard_form.png");
    escape(d);
    tolm_test::DrainDeletesAndEvents();
    // Cancel puts the defaults back in memory; the file read below holds them too, since the map
    // is written when the dialog goes.
    EXPECT_EQ(settings.HrdMap, kHrdMapDefaults);
    SettingsState file;
    LoadHrdIni(base, file);
    EXPECT_EQ(file.HrdMap, kHrdMapDefaults);

    // Freed from outside: no restore, the new map saved.
    d = OpenSettingsDialog<TAdjHardForm>(registry, SettingsDialog::AdjHard,
                                         [&] { return new TAdjHardForm(base, settings, nullptr); });
    d->List(HrdEntry::DacChanel)->setCurrentIndex(2);
    // Freeing saves the edited map without restoring it.
    registry.Free(SettingsDialog::AdjHard);
    tolm_test::DrainDeletesAndEvents();
    LoadHrdIni(base, file);
    EXPECT_EQ(file.HrdMap.DacChanel, 3);
}

// On a full disk OK says that "hrdini.pdt" was not written and the dialog stays with its map;
// Cancel goes all the same and says so once the dialog is gone. With room again OK writes.
TEST_F(BoardForms, BoardMapOnAFullDisk) {
    auto recorder = std::make_shared<platform::UiRecorder>();
    // The recorder takes the message boxes instead of showing them, so their text and caption can
    // be checked.
    const platform::ScopedUiSink sink(recorder);
    SettingsState settings;
    settings.HrdMap = kHrdMapDefaults;
    // Each opening is held in a QPointer, so deletion shows as null.
    auto open = [&] {
        return QPointer<TAdjHardForm>(
            OpenSettingsDialog<TAdjHardForm>(registry, SettingsDialog::AdjHard, [&] {
                return new TAdjHardForm(base, settings, nullptr);
            }));
    };
    QPointer<TAdjHardForm> d = open();
    d->List(HrdEntry::SensAdr)->setCurrentIndex(1);
    {
        // The disk is full only inside this block.
        const tolm_test::FullDisk full(program.path());
        tolm_test::FindChild<QPushButton>(d, "OKBtn")->click();
        tolm_test::DrainDeletesAndEvents();
        // A failed OK gives exactly one box, and the dialog stays with its selection.
        ASSERT_EQ(recorder->boxes().size(), 1u);
        EXPECT_EQ(recorder->boxes()[0].text, base.LangList[kLineHrdIniNotSaved]);
        EXPECT_EQ(recorder->boxes()[0].caption, base.LangList[161]);
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->List(HrdEntry::SensAdr)->currentIndex(), 1);
        EXPECT_EQ(settings.HrdMap.SensAdr, 2);

        escape(d);
        // The second box is not shown while the dialog is still closing; it comes only after the
        // deletes are drained.
        EXPECT_EQ(recorder->boxes().size(), 1u);
        tolm_test::DrainDeletesAndEvents();
        EXPECT_FALSE(d);
        ASSERT_EQ(recorder->boxes().size(), 2u);
        EXPECT_EQ(recorder->boxes()[1].text, base.LangList[kLineHrdIniNotSaved]);
    }
    // No write succeeded, so the file never appeared.
    EXPECT_FALSE(std::filesystem::exists(program.path() / "hrdini.pdt"));

    d = open();
    d->List(HrdEntry::SensAdr)->setCurrentIndex(1);
    tolm_test::FindChild<QPushButton>(d, "OKBtn")->click();
    tolm_test::DrainDeletesAndEvents();
    EXPECT_FALSE(d);
    // With room again OK saves and closes without a new box.
    EXPECT_EQ(recorder->boxes().size(), 2u);
    SettingsState file;
    LoadHrdIni(base, file);
    EXPECT_EQ(file.HrdMap.SensAdr, 2);
}

TEST_F(BoardForms, CameraNames) {
    ChanelSlots slots;
    for (int c = 1; c <= kCameraCount; ++c) {
        tables.CamNames[static_cast<std::size_t>(c)] =
            StationText(lang(118)) + " " + std::to_string(c);
    }
    // Swapping priorities puts camera 3 in row 5 and camera 5 in row 3.
    std::swap(tables.CamPriority[3], tables.CamPriority[5]);
    auto* d = OpenSettingsDialog<TPriorForm>(registry, SettingsDialog::Prior, [&] {
        return new TPriorForm(base.LangList, tables, slots);
    });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), lang(30));
    EXPECT_EQ(d->PriorUp()->toolTip(), lang(60));
    // Camera 1 is selected when the dialog opens.
    EXPECT_EQ(d->Model().Selected(), 1);
    PriorGrid* grid = d->DG1();
    // A click on the name in row 5 selects camera 3; up moves it to row 4.
    const QPoint at = grid->CellRect(1, 5).center();
    // A press alone is enough to select; no release is sent.
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    EXPECT_EQ(d->Model().Selected(), 3);
    d->PriorUp()->click();
    EXPECT_EQ(tables.CamPriority[3], 4);
    // F2 edits the name in place, stored as typed.
    grid->setFocus();
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(grid, &f2);
    ASSERT_NE(grid->Editor(), nullptr);
    grid->Editor()->selectAll();
    grid->Editor()->insert("Gate");
    // The name is written to the table as it is typed, before the edit ends.
    EXPECT_EQ(tables.CamNames[3], "Gate");
    grid->FinishEdit();
    save(*d, "prior_form.png");
    escape(d);
    tolm_test::DrainDeletesAndEvents();
    // Escape restores both the priority and the old name.
    EXPECT_EQ(tables.CamPriority[3], 5);
    EXPECT_NE(tables.CamNames[3], "Gate");

    // Freed from outside: the move and the name stay.
    d = OpenSettingsDialog<TPriorForm>(registry, SettingsDialog::Prior, [&] {
        return new TPriorForm(base.LangList, tables, slots);
    });
    ASSERT_NE(d, nullptr);
    // Row 5 holds camera 3 again, because Cancel restored its priority.
    ASSERT_TRUE(d->Model().SelectRow(5));
    d->PriorUp()->click();
    d->DG1()->EditName();
    ASSERT_NE(d->DG1()->Editor(), nullptr);
    d->DG1()->Editor()->selectAll();
    d->DG1()->Editor()->insert("Yard");
    registry.Free(SettingsDialog::Prior);
    tolm_test::DrainDeletesAndEvents();
    EXPECT_FALSE(registry.IsOpen(SettingsDialog::Prior));
    // The free keeps both the move to row 4 and the typed name.
    EXPECT_EQ(tables.CamPriority[3], 4);
    EXPECT_EQ(tables.CamNames[3], "Yard");
}

// The arrows keep the highlight in view, scrolling the list; typing a character starts editing
// the highlighted name with it, as F2 or a double click do.
TEST_F(BoardForms, CameraNamesArrowsScrollToTheHighlightAndTypingEdits) {
    ChanelSlots slots;
    QPointer<TPriorForm> d = OpenSettingsDialog<TPriorForm>(registry, SettingsDialog::Prior, [&] {
        return new TPriorForm(base.LangList, tables, slots);
    });
    ASSERT_TRUE(d);
    PriorGrid* grid = d->DG1();
    // The highlighted cell must start below the header row's cell and end within the viewport.
    const auto in_view = [&] {
        const QRect cell = grid->CellRect(1, d->Model().RowOf(d->Model().Selected()));
        return cell.top() >= grid->CellRect(1, 0).bottom() &&
               cell.bottom() <= grid->viewport()->height();
    };
    // Fifteen downs from row 1 end on row 16, far enough to force scrolling.
    for (int i = 0; i < 15; ++i) {
        key(grid, Qt::Key_Down);
        EXPECT_TRUE(in_view()) << "after " << i + 1 << " down";
    }
    EXPECT_EQ(d->Model().RowOf(d->Model().Selected()), 16);
    for (int i = 0; i < 15; ++i) {
        key(grid, Qt::Key_Up);
        EXPECT_TRUE(in_view()) << "after " << i + 1 << " up";
    }
    key(grid, Qt::Key_Down);
    const int camera = d->Model().Selected();
    // The key's text "G" is what starts the edit and becomes the name.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "G");
    QApplication::sendEvent(grid, &typed);
    ASSERT_NE(grid->Editor(), nullptr);
    EXPECT_EQ(grid->Editor()->text(), "G");
    EXPECT_EQ(tables.CamNames[static_cast<std::size_t>(camera)], "G");
    // Freed before the tables it shows go with the fixture.
    registry.Free(SettingsDialog::Prior);
    tolm_test::DrainDeletesAndEvents();
    EXPECT_FALSE(d);
}

// Return in the name editor ends the edit and leaves the dialog open; Return on the list then
// is the dialog's OK (its default button), which keeps the name.
TEST_F(BoardForms, CameraNamesReturnEndsTheEditThenIsOK) {
    ChanelSlots slots;
    QPointer<TPriorForm> d = OpenSettingsDialog<TPriorForm>(registry, SettingsDialog::Prior, [&] {
        return new TPriorForm(base.LangList, tables, slots);
    });
    ASSERT_TRUE(d);
    PriorGrid* grid = d->DG1();
    grid->EditName();
    ASSERT_NE(grid->Editor(), nullptr);
    grid->Editor()->selectAll();
    grid->Editor()->insert("Gate");
    // Return goes to the editor and ends the edit only.
    key(grid->Editor(), Qt::Key_Return);
    tolm_test::DrainDeletesAndEvents();
    ASSERT_TRUE(d);
    EXPECT_EQ(grid->Editor(), nullptr);
    EXPECT_TRUE(d->isVisible());
    // Return on the list goes to the default OK button, which closes the dialog and keeps the name
    // typed for camera 1, the one selected on opening.
    key(grid, Qt::Key_Return);
    tolm_test::DrainDeletesAndEvents();
    EXPECT_FALSE(d);
    EXPECT_FALSE(registry.IsOpen(SettingsDialog::Prior));
    EXPECT_EQ(tables.CamNames[1], "Gate");
}

} // namespace
