// The work-log viewer's and settings' forms: the viewer's list, day and filter, Escape ignored,
// no closing line when freed from outside; the settings' boxes, the days edit with pasted text,
// the close box and Escape as Cancel, a free from outside that cancels nothing; screenshots
// (build/screenshots/view_rep.png, rep.png).
#include "ui/worklog/rep_form.h"
#include "ui/worklog/view_rep_form.h"

#include "base/program_dir.h"
#include "ui/common/qt_text.h"
#include "temp_dir.h"
#include "widget_input.h"

#include <platform/ui_recorder.h>

#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace station {
namespace {

// Sends the key press straight to the widget, so the form's own key handling sees Escape even when
// the window has no focus.
void escape(QWidget* w) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Wrapped in EXPECT, so a screenshot that fails to save marks the test failed but the checks after
// it still run.
void save(QWidget& w, const char* name) {
    EXPECT_TRUE(tolm_test::SaveScreenshot(w, TOLM_SCREENSHOT_DIR, name));
}

class WorkLogForms : public ::testing::Test {
protected:
    // Each test gets a fresh program folder with the language file, every category logged, 400
    // days kept and a clock fixed at 18:05:09 on 2026-12-10, so today's log is 20261210.rpt; an
    // older day file with two lines gives the viewer a second day to list.
    void SetUp() override {
        ASSERT_TRUE(base.LangList.LoadFromFile(std::filesystem::path(TOLM_BIN_DIR) / "tolm.lng"));
        SetProgramDir(base, dir.path().string());
        base.ReportFlags.fill(true);
        base.ReportDays = 400;
        base.LocalClock = [] { return LocalDateTime{2026, 12, 10, 18, 5, 9, 0}; };
        std::ofstream(dir.path() / "20261201.rpt", std::ios::binary)
            << "02 08:00:01 " << base.LangList[242] << "\r\n05 08:00:02 board 1\r\n";
    }
    // Today's lines without category and time.
    std::vector<std::string> LogLines() const {
        // Each stored line is a two-character category, a space, an eight-character time, a space
        // and the text, ended by CR LF: getline drops the LF, pop_back the CR, and substr(12)
        // skips 2 + 1 + 8 + 1 = 12 characters, so "02 08:00:01 x" yields "x".
        std::ifstream in(dir.path() / "20261210.rpt", std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            line.pop_back(); // CR
            lines.push_back(line.substr(12));
        }
        return lines;
    }

    tolm_test::TempDir dir{"tolm-worklog-forms"};
    BaseState base;
    std::shared_ptr<platform::UiRecorder> recorder = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink{recorder};
};

TEST_F(WorkLogForms, ViewerListsTheDaysAndFiltersTheNewest) {
    DialogRegistry registry;
    QPointer<TViewRepForm> form = OpenSettingsDialog<TViewRepForm>(
        registry, SettingsDialog::ViewRep, [this] { return new TViewRepForm(base); });
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), LangText(base.LangList, 226));
    // The opening line made today's file: the newest day.
    ASSERT_EQ(form->LB1()->count(), 2);
    EXPECT_EQ(form->LB1()->item(0)->text(), "2026.12.01");
    EXPECT_EQ(form->Label1()->text(), "2026.12.10");
    // All boxes start unticked, so the text is empty until C2 is ticked and today's opening line
    // appears.
    EXPECT_TRUE(form->RE1()->toPlainText().isEmpty());
    form->C(2)->click();
    EXPECT_EQ(form->RE1()->toPlainText(), "18:05:09 " + LangText(base.LangList, 242));

    QListWidget* list = form->LB1();
    // Emitting itemClicked runs the same slot as a mouse click: ChooseDay with row 0, then a
    // redraw; ticking C5 then adds the category-5 line, and the two lines are joined without a
    // trailing newline.
    Q_EMIT list->itemClicked(list->item(0));
    form->C(5)->click();
    EXPECT_EQ(form->Label1()->text(), "2026.12.01");
    EXPECT_EQ(form->RE1()->toPlainText(),
              "08:00:01 " + LangText(base.LangList, 242) + "\n08:00:02 board 1");
    save(*form, "view_rep.png");

    // No Cancel button: Escape leaves the viewer open; the close box closes it.
    escape(form);
    tolm_test::DrainDeletes();
    ASSERT_TRUE(form);
    form->close();
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_FALSE(registry.IsOpen(SettingsDialog::ViewRep));
    EXPECT_EQ(LogLines(), (std::vector<std::string>{base.LangList[242], base.LangList[243]}));

    // Freed from outside: its close does not run, so no closing line.
    form = OpenSettingsDialog<TViewRepForm>(registry, SettingsDialog::ViewRep,
                                            [this] { return new TViewRepForm(base); });
    ASSERT_TRUE(form);
    // Freeing through the registry deletes the form without a close event, so FormClose never
    // runs: the reopening adds another 242 but no 243.
    registry.Free(SettingsDialog::ViewRep);
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{base.LangList[242], base.LangList[243],
                                                    base.LangList[242]}));
}

TEST_F(WorkLogForms, SettingsBoxesDaysAndTheCloseBoxAndEscapeAsCancel) {
    // These are the values Cancel must restore; every edit below writes through to base at once.
    base.ReportFlags = {true, true, true, false, false, false};
    base.ReportDays = 30;
    auto* form = new TRepForm(base);
    // With WA_DeleteOnClose the close deletes the form later; QPointer `held` turns null once
    // DrainDeletes has run that deletion.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TRepForm> held(form);
    form->show();
    EXPECT_TRUE(form->C(1)->isChecked());
    EXPECT_TRUE(form->C(3)->isChecked());
    EXPECT_FALSE(form->C(4)->isChecked());
    EXPECT_EQ(form->Edit1()->text(), "30");
    save(*form, "rep.png");

    form->C(4)->click();
    EXPECT_TRUE(base.ReportFlags[3]);
    form->Edit1()->selectAll();
    // Pasting "1x5" over the selection leaves "15": the non-digit is dropped, and ReportDays
    // follows the text immediately.
    QApplication::clipboard()->setText("1x5");
    form->Edit1()->paste();
    EXPECT_EQ(form->Edit1()->text(), "15");
    EXPECT_EQ(base.ReportDays, 15);
    form->Edit1()->selectAll();
    // Deleting all text leaves "1" rather than an empty edit, and ReportDays becomes 1.
    form->Edit1()->del();
    EXPECT_EQ(form->Edit1()->text(), "1");
    EXPECT_EQ(base.ReportDays, 1);

    form->close(); // the close box
    tolm_test::DrainDeletes();
    EXPECT_FALSE(held);
    EXPECT_EQ(base.ReportFlags, (std::array<bool, 6>{true, true, true, false, false, false}));
    EXPECT_EQ(base.ReportDays, 30);
    const auto lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], base.LangList[241]);
    EXPECT_EQ(lines.back(), base.LangList[225]);

    // Escape is Cancel too.
    form = new TRepForm(base);
    form->setAttribute(Qt::WA_DeleteOnClose);
    held = form;
    form->show();
    form->C(5)->click();
    form->Edit1()->setText("9");
    // setText emits no textEdited, so the signal is emitted by hand to reach the form's days
    // handler.
    Q_EMIT form->Edit1()->textEdited("9");
    EXPECT_EQ(base.ReportDays, 9);
    escape(form);
    tolm_test::DrainDeletes();
    EXPECT_FALSE(held);
    EXPECT_EQ(base.ReportFlags, (std::array<bool, 6>{true, true, true, false, false, false}));
    EXPECT_EQ(base.ReportDays, 30);
    EXPECT_EQ(LogLines().back(), base.LangList[225]);
}

TEST_F(WorkLogForms, SettingsFreedFromOutsideKeepTheirEditsAndWriteTheClosingLine) {
    DialogRegistry registry;
    QPointer<TRepForm> form = OpenSettingsDialog<TRepForm>(registry, SettingsDialog::Rep,
                                                           [this] { return new TRepForm(base); });
    ASSERT_TRUE(form);
    // A second menu click opens nothing.
    EXPECT_EQ(OpenSettingsDialog<TRepForm>(registry, SettingsDialog::Rep,
                                           [this] { return new TRepForm(base); }),
              nullptr);
    form->C(6)->click();
    registry.Free(SettingsDialog::Rep);
    tolm_test::DrainDeletes();
    EXPECT_FALSE(form);
    EXPECT_FALSE(base.ReportFlags[5]);
    const auto lines = LogLines();
    EXPECT_EQ(lines.back(), base.LangList[225]);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), base.LangList[241]), 0);
}

} // namespace
} // namespace station
