// The station's forms as the operator meets them. Every settings dialog opened through its menu
// item, an edit made, the dialog minimised and restored by the window system: the restore adds
// no line to the work log, the edit is still shown, and Cancel (where the dialog has one) still
// undoes it; the login keeps its refusal over the edit. Alt+F1 shows and hides the diagnostics
// window from every form. On a real X server (the .xcb run) the restore is the window manager's;
// a picture of a restored dialog with its frame is saved there.
#include "station_program.h"

#include "camera_windows_run.h"
#include "base/program_dir.h"
#include "settings/settings_files.h"
#include "ui/live/chanel_form.h"
#include "ui/live/mes_form.h"

#include "temp_dir.h"
#include "widget_input.h"
#include "x_screen.h"
#include "event_loop.h"

#include <platform/ui_recorder.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace station {
namespace {

namespace fs = std::filesystem;

// Fixture for each test: points the station's program folder at a fresh temporary directory,
// builds a whole station program, and routes UI recording through a sink that lives for the test.
// Members are built in declaration order and destroyed in reverse.
class DialogRestore : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder is set before anything loads or saves. The work log's .rpt files and
        // the password file written by the tests then land in `dir`.
        SetProgramDir(state().Base, dir.string());
        // The language list comes from the build's bin folder, not from `dir`. The forms need it
        // for their captions before any form is shown.
        ASSERT_TRUE(state().Base.LangList.LoadFromFile(fs::path(TOLM_BIN_DIR) / "tolm.lng"));
        program->Form().SetCaptions(state().Base.LangList);
        // The factory builds the diagnostics form over the live station; the Alt+F1 test later
        // fetches it through `MesForm()`.
        program->Life().CreateForms([this] { return new TMesForm(program->Live()); });
        // Only chips 1 and 2 are marked present.
        program->Life().Startup().ChipPresent = {true, true, false, false};
        // Every report flag starts on. The "work-log settings" case clicks C3 and expects Cancel
        // to bring flag index 2 back to "1".
        state().Base.ReportFlags.fill(true);
    }
    StationState& state() { return program->State(); }
    // The work log as written so far.
    std::string work_log() const {
        // Concatenates every .rpt file in `dir`, read in binary so the bytes compare exactly. The
        // result is empty while no log file exists.
        std::string all;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() == ".rpt") {
                std::ifstream in(e.path(), std::ios::binary);
                all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return all;
    }
    // Runs `open`; the settings dialog it showed, or null.
    QDialog* opened(const std::function<void()>& open) {
        // A dialog that already existed before `open` ran counts as old even if it was hidden, so
        // reopening a kept dialog yields null.
        const QWidgetList before = QApplication::topLevelWidgets();
        open();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!before.contains(w) && w->isVisible()) {
                // New visible top-level widgets that are not dialogs are skipped; the first new
                // visible dialog wins.
                if (auto* dialog = dynamic_cast<QDialog*>(w)) {
                    return dialog;
                }
            }
        }
        return nullptr;
    }

    std::shared_ptr<platform::UiRecorder> recorder = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink{recorder};
    tolm_test::TempDir temp{"tolm-dialog-restore"};
    // Relies on `temp` being declared above it, since members initialise in declaration order.
    fs::path dir = temp.path();
    // Declared last, so the program is destroyed first, while the temporary folder and the UI sink
    // still exist.
    std::unique_ptr<StationProgram> program = std::make_unique<StationProgram>();
};

template <class W> W* Child(QWidget* root, const char* name) {
    return tolm_test::FindChild<W>(root, name);
}

// Turns a flag into "1" or "0", so the state and shown readers of every case return comparable
// strings.
std::string Flag(bool on) {
    return on ? "1" : "0";
}

// For each settings dialog: open it, edit, minimise and restore. The work log and the shown edit
// must be unchanged. Then Cancel or close it and check that it was freed.
TEST_F(DialogRestore, ARestoreRunsNoShowTimeSetUp) {
    StationProgram& p = *program;
    // A level-1 password exists, but access is set to full directly and applied through
    // `SystemStatusSet`. No login dialog comes up.
    ASSERT_TRUE(SavePasswordFile(state().Base, 1, "12"));
    state().Access.AccessStatus = kAccessFull;
    p.Access().SystemStatusSet();
    // Adds one camera window; window 0 is the target of the "per-camera settings" case.
    ASSERT_TRUE(p.Form().Click("AddChanel"));
    TFormChanel* window = CameraWindowsOf(p.Form()).at(0);
    // Makes an opener that triggers the named menu item. `item` is always a string literal here,
    // so the captured pointer stays valid.
    const auto menu = [&p](const char* item) {
        return [&p, item] { p.Form().MenuItem(item)->trigger(); };
    };

    struct Case {
        const char* name;
        std::function<void()> open;
        // The operator's edit, once the dialog is ready for it.
        std::function<void(QDialog&)> edit;
        // What the edit changes in the station (Cancel brings it back), and what the dialog
        // shows of it.
        std::function<std::string()> state;
        std::function<std::string(QDialog&)> shown;
        // Dialogs without Cancel are closed with `close()` instead, and their state is not
        // compared.
        bool cancel; // the dialog has a Cancel button
    };
    LiveTables& tables = p.Live().Tables;
    SettingsState& settings = state().Settings;
    // The state readers capture `tables`, `settings` and `window` by reference or pointer, and are
    // only called inside the loop below.
    const Case cases[] = {
        {"capture tuning", menu("AdjADCMenu"),
         [](QDialog& d) { Child<QCheckBox>(&d, "CB2")->click(); },
         [&] { return Flag(tables.NotchOff[1]); },
         [](QDialog& d) { return Flag(Child<QCheckBox>(&d, "CB2")->isChecked()); }, true},
        {"control-monitor modes", menu("MonControlMenu"),
         [](QDialog& d) { Child<QCheckBox>(&d, "ManualCB")->click(); },
         [&] { return Flag(tables.MonManual[1]); },
         [](QDialog& d) { return Flag(Child<QCheckBox>(&d, "ManualCB")->isChecked()); }, true},
        {"board map", menu("AdjHardMenu"),
         [](QDialog& d) {
             auto* list = d.findChildren<QComboBox*>().at(1);
             // Toggles between indices 0 and 1, so the edit always changes the value. At 0 it goes
             // to 1; at 1, or anything else such as 3, it goes to 0.
             list->setCurrentIndex(list->currentIndex() == 0 ? 1 : 0);
         },
         [&] {
             const HrdMapTable& m = settings.HrdMap;
             std::ostringstream s;
             // The eight board-map fields are streamed with no separators. Only whole-string
             // equality before and after Cancel is used.
             s << m.CommAdr << m.CommChanel << m.DacAdr << m.DacChanel << m.SensAdr << m.SensChanel
               << m.UprAdr << m.UprChanel;
             return s.str();
         },
         [](QDialog& d) {
             return std::to_string(d.findChildren<QComboBox*>().at(1)->currentIndex());
         },
         true},
        {"camera names and priorities", menu("PriorMenu"),
         [](QDialog& d) { Child<QPushButton>(&d, "PriorDown")->click(); },
         [&] {
             std::string s;
             for (const std::int32_t priority : tables.CamPriority) {
                 s += std::to_string(priority) + ",";
             }
             return s;
         },
         [&](QDialog&) {
             std::string s;
             for (const std::int32_t priority : tables.CamPriority) {
                 s += std::to_string(priority) + ",";
             }
             return s;
         },
         true},
        {"stored configurations", menu("N1"),
         [](QDialog& d) { static_cast<TAdjConf&>(d).Model().SetEditText(1, "evening"); },
         [&] { return settings.ConfSchedule[0].Name; },
         [](QDialog& d) { return static_cast<TAdjConf&>(d).Model().EditText(1); }, true},
        {"work-log settings", menu("AdjRepMenu"),
         [](QDialog& d) { Child<QCheckBox>(&d, "C3")->click(); },
         [&] { return Flag(state().Base.ReportFlags[2]); },
         [](QDialog& d) { return Flag(Child<QCheckBox>(&d, "C3")->isChecked()); }, true},
        {"disk write mode", menu("FormDiskWriteModeMenu"),
         [](QDialog& d) { Child<QCheckBox>(&d, "CasheCB")->click(); },
         [&] { return Flag(settings.UseCashe); },
         [](QDialog& d) { return Flag(Child<QCheckBox>(&d, "CasheCB")->isChecked()); }, true},
        {"stealth and autostart", menu("StealthMenu"),
         [](QDialog& d) { Child<QCheckBox>(&d, "CB1")->click(); },
         [&] { return Flag(settings.StealthAtStart); },
         [](QDialog& d) { return Flag(Child<QCheckBox>(&d, "CB1")->isChecked()); }, true},
        {"per-camera settings", [&] { p.OpenAdjFound(window->Window().ChanelNumber); },
         [](QDialog& d) {
             auto& form = static_cast<TFormAdjFound&>(d);
             // The model must report ready before the click. A failed ASSERT here leaves only this
             // lambda, with the failure recorded.
             ASSERT_TRUE(tolm_test::RunLoopUntil([&] { return form.Model().Ready(); }));
             Child<QCheckBox>(&d, "CheckBox9")->click();
         },
         [window] { return Flag(window->Window().LiveVideo); },
         [](QDialog& d) { return Flag(Child<QCheckBox>(&d, "CheckBox9")->isChecked()); }, true},
        {"passwords and rights", menu("N7"),
         [](QDialog& d) { Child<QLineEdit>(&d, "Edit1")->setText("345"); },
         [] { return std::string(); },
         [](QDialog& d) { return Child<QLineEdit>(&d, "Edit1")->text().toStdString(); }, false},
        {"network settings", menu("AdjNetMenu"), [](QDialog&) {}, [] { return std::string(); },
         [](QDialog&) { return std::string(); }, false},
        {"work-log viewer", menu("ViewRepMenu"), [](QDialog&) {}, [] { return std::string(); },
         [](QDialog&) { return std::string(); }, false},
        {"playback settings", [&p] { p.Viewer().AdjPlayMenuClick(); },
         [](QDialog& d) {
             // Moves the dialog's first slider by one single step; `shown` reports its value
             // afterwards.
             d.findChildren<QAbstractSlider*>().at(0)->triggerAction(
                 QAbstractSlider::SliderSingleStepAdd);
         },
         [] { return std::string(); },
         [](QDialog& d) {
             return std::to_string(d.findChildren<QAbstractSlider*>().at(0)->value());
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the dialog opens: the value Cancel must bring back.
        const std::string before = c.state();
        // A QPointer turns null once the dialog is deleted, which the check at the end of the loop
        // relies on.
        QPointer<QDialog> dialog = opened(c.open);
        ASSERT_TRUE(dialog);
        // Waits for the window to be exposed before editing, so the minimise acts on a mapped
        // dialog.
        ASSERT_TRUE(tolm_test::WaitExposed(*dialog));
        c.edit(*dialog);
        const std::string edited = c.shown(*dialog);
        // The log snapshot is taken after the edit, so only lines written by the restore itself
        // can differ.
        const std::string log = work_log();

        ASSERT_TRUE(tolm_test::MinimiseAndRestore(*dialog));
        // Only the "capture tuning" case on a real X server saves a picture. The 300 ms loop lets
        // its repaint finish first.
        if (std::string(c.name) == "capture tuning" && tolm_test::OnXServer()) {
            tolm_test::RunLoopFor(300); // its repaint after the restore
            EXPECT_TRUE(tolm_test::SaveScreen("restored_dialog.png"));
        }
        EXPECT_EQ(work_log(), log) << "the restore wrote to the work log";
        EXPECT_EQ(c.shown(*dialog), edited);
        if (c.cancel) {
            // Found by the object name "CancelBtn"; every case with `cancel` set relies on that
            // name.
            Child<QPushButton>(dialog, "CancelBtn")->click();
            EXPECT_EQ(c.state(), before);
        } else {
            dialog->close();
        }
        // Runs the deferred deletes. Both Cancel and close must free the dialog, not just hide it.
        tolm_test::DrainDeletesAndEvents();
        EXPECT_FALSE(dialog);
    }
}

// A wrong password ("9" against the saved "12") shows the refusal label. After a restore the
// refusal must still show, with the entry field and OK still hidden.
TEST_F(DialogRestore, TheLoginKeepsItsRefusal) {
    ASSERT_TRUE(SavePasswordFile(state().Base, 1, "12"));
    program->Form().PassBut()->click();
    QPointer<TCheckPassword> login = program->Access().CheckPassword();
    ASSERT_TRUE(login);
    ASSERT_TRUE(tolm_test::WaitExposed(*login));
    login->Edit1()->setText("9");
    login->OKBtn()->click();
    ASSERT_TRUE(login->Label2()->isVisible());

    ASSERT_TRUE(tolm_test::MinimiseAndRestore(*login));
    EXPECT_TRUE(login->Label2()->isVisible());
    EXPECT_FALSE(login->Edit1()->isVisible());
    EXPECT_FALSE(login->OKBtn()->isVisible());
}

// Alt+F1 belongs to the whole program: whichever form has the key, the diagnostics window shows
// or hides.
TEST_F(DialogRestore, AltF1TogglesTheDiagnosticsWindowFromEveryForm) {
    StationProgram& p = *program;
    state().Access.AccessStatus = kAccessFull;
    p.Access().SystemStatusSet();
    ASSERT_TRUE(p.Form().Click("AddChanel"));
    TFormChanel* window = CameraWindowsOf(p.Form()).at(0);
    QWidget* mes = p.Life().MesForm();
    ASSERT_NE(mes, nullptr);
    // Each opener must create a new dialog; all four stay open for the key loop.
    QDialog* gain = opened([&p] { p.Form().MenuItem("AdjADCMenu")->trigger(); });
    QDialog* net = opened([&p] { p.Form().MenuItem("AdjNetMenu")->trigger(); });
    QDialog* play = opened([&p] { p.Viewer().AdjPlayMenuClick(); });
    QDialog* found = opened([&] { p.OpenAdjFound(window->Window().ChanelNumber); });
    ASSERT_TRUE(gain && net && play && found);
    const struct {
        const char* name;
        QWidget* form;
    } forms[] = {
        {"main form", &p.Form()},        {"camera window", window},
        {"viewer", p.Life().ViewForm()}, {"capture tuning", gain},
        {"network settings", net},       {"playback settings", play},
        {"per-camera settings", found},  {"diagnostics window", mes},
    };
    // One event object is reused; `sendEvent` delivers it synchronously to the form.
    QKeyEvent alt_f1(QEvent::KeyPress, Qt::Key_F1, Qt::AltModifier);
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(f.form, nullptr);
        // The diagnostics window takes the key only while it is shown.
        if (f.form == mes) {
            mes->show();
        }
        // Pressing twice must flip the visibility and then restore it. Each form therefore hands
        // the next one the same starting state, except the diagnostics form, which is shown first.
        const bool shown = mes->isVisible();
        QApplication::sendEvent(f.form, &alt_f1);
        EXPECT_NE(mes->isVisible(), shown);
        QApplication::sendEvent(f.form, &alt_f1);
        EXPECT_EQ(mes->isVisible(), shown);
    }
}

} // namespace
} // namespace station
