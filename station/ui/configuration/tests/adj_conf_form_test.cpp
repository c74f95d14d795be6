// The stored-configurations dialog's form: the painted table, the press and release on its
// cells, the timed-load group, Return ending a name edit, OK failing, Escape as Cancel, a free
// from outside; screenshots of the table and of the group (build/screenshots/adj_conf_table.png,
// adj_conf_time_load.png).
#include "ui/configuration/adj_conf_form.h"

#include "base/language.h"
#include "base/language_lines.h"
#include "base/message_boxes.h"
#include "ui/common/qt_text.h"

#include "widget_input.h"

#include <platform/ui_recorder.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace station {
namespace {

using tolm_test::DrainDeletes;
using tolm_test::SendMouse;

// Only a press is sent, with no release. sendEvent delivers it at once, so the effects can be
// checked on the next line.
void key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

void save(QWidget& w, const char* name) {
    // EXPECT rather than ASSERT, so a failed screenshot does not stop the checks after it.
    EXPECT_TRUE(tolm_test::SaveScreenshot(w, TOLM_SCREENSHOT_DIR, name));
}

class AdjConfForm : public ::testing::Test {
protected:
    LanguageList lang;
    void SetUp() override {
        ASSERT_TRUE(lang.LoadFromFile(std::filesystem::path(TOLM_BIN_DIR) / "tolm.lng"));
        // Table row n shows schedule[n−1], so this entry is row 1 and "Broken" below is row 6.
        schedule[0] = {8, 0, true, "Day", 1, 1, 2000, 1};
        schedule[1] = {20, 30, true, "Night", 1, 1, 2000, 1};
        schedule[2] = {7, 5, true, "Holiday", 5, 3, 2002, 0};
        schedule[3] = {9, 0, true, "Office", 1, 1, 2000, 2};
        schedule[4] = {10, 0, false, "Weekend", 1, 1, 2000, 3};
        // Hour 25, minute 70 on 31.2 and mode 9 make an invalid entry, which the group test opens
        // at row 6.
        schedule[5] = {25, 70, true, "Broken", 31, 2, 2001, 9};
        state.CurConf = 2;
        AdjConfModel::Actions actions;
        // The actions record the slot numbers they are called with. Save always succeeds;
        // SaveTable returns table_ok, so a test can make OK fail.
        actions.Save = [this](int n) {
            saved.push_back(n);
            return true;
        };
        actions.Load = [this](int n) { loaded.push_back(n); };
        actions.SaveTable = [this] { return table_ok; };
        form = std::make_unique<TAdjConf>(lang, schedule, state, actions);
        // Shown, so the tests can check isVisible after OK, Escape or SetBtn.
        form->show();
    }

    // A press and a release on cells of the table.
    void click(int press_column, int press_row, int release_column, int release_row) {
        // Mouse input goes to the scroll area's viewport, at the centres of the cells CellRect
        // reports.
        QWidget* view = form->DG1()->viewport();
        SendMouse(view, QEvent::MouseButtonPress,
                  form->DG1()->CellRect(press_column, press_row).center());
        SendMouse(view, QEvent::MouseButtonRelease,
                  form->DG1()->CellRect(release_column, release_row).center());
    }

    ConfScheduleTable schedule{};
    ConfigurationState state;
    std::vector<int> saved;
    std::vector<int> loaded;
    bool table_ok = true;
    std::unique_ptr<TAdjConf> form;
};

TEST_F(AdjConfForm, TableActsOnPressAndReleaseOnOneCell) {
    auto recorder = std::make_shared<platform::UiRecorder>();
    const platform::ScopedUiSink sink(recorder);
    // CellAt maps a cell's centre back to the same column and row.
    EXPECT_EQ(form->DG1()->CellAt(form->DG1()->CellRect(2, 3).center()), std::make_pair(2, 3));

    // A press and a release on different cells do nothing, so only the second click loads and
    // loaded holds just 4.
    click(1, 3, 2, 3); // pressed on save, released on load
    click(2, 4, 2, 4);
    EXPECT_EQ(loaded, std::vector<int>{4});
    EXPECT_TRUE(recorder->boxes().empty());

    // The recorder answers the next message box with Cancel, so the save question is declined and
    // nothing is saved. The next answer, OK, lets the save of 7 go through.
    recorder->answer(IDCANCEL);
    click(1, 7, 1, 7);
    ASSERT_EQ(recorder->boxes().size(), 1u);
    EXPECT_EQ(recorder->boxes()[0].text, lang[kLineSaveQuestion] + " 7 ?");
    EXPECT_TRUE(saved.empty());
    recorder->answer(IDOK);
    click(1, 7, 1, 7);
    EXPECT_EQ(saved, std::vector<int>{7});
    // Every message box opened by the clicks has been closed again.
    EXPECT_EQ(OpenMessageBoxes(), 0);
}

TEST_F(AdjConfForm, ScreenshotsOfTheTableAndTheTimedLoadGroup) {
    save(*form, "adj_conf_table.png");
    // Column 4 of row 3 opens the group for schedule[2]: date 5.3.2002 and mode 0, with the date
    // picker on.
    click(4, 3, 4, 3);
    ASSERT_TRUE(form->TimeLoadBox()->isVisible());
    EXPECT_EQ(form->TimeLoadBox()->title(), QtText(form->Model().TimeLoadCaption()));
    EXPECT_EQ(form->findChild<QDateEdit*>("DTP2")->date(), QDate(2002, 3, 5));
    EXPECT_TRUE(form->findChild<QDateEdit*>("DTP2")->isEnabled());
    save(*form, "adj_conf_time_load.png");

    // A bad entry shows 1.1.2000, 0:00, daily; the date picker is off then.
    click(4, 6, 4, 6);
    EXPECT_EQ(form->findChild<QDateEdit*>("DTP2")->date(), QDate(2000, 1, 1));
    EXPECT_EQ(form->findChild<QTimeEdit*>("DTP1")->time(), QTime(0, 0));
    EXPECT_FALSE(form->findChild<QDateEdit*>("DTP2")->isEnabled());
    // SetBtn writes the new time and mode 1 into schedule[5] and hides the group.
    form->findChild<QTimeEdit*>("DTP1")->setTime(QTime(6, 45));
    form->findChild<QPushButton*>("SetBtn")->click();
    EXPECT_FALSE(form->TimeLoadBox()->isVisible());
    EXPECT_EQ(schedule[5].Hour, 6);
    EXPECT_EQ(schedule[5].Minute, 45);
    EXPECT_EQ(schedule[5].Mode, 1);
}

// Return on the table edits the selected name; Return or Enter in its editor ends the edit
// there: the name is kept, no new edit starts and the dialog's OK is not pressed.
// Typing a character on a selected configuration starts editing its name with it.
TEST_F(AdjConfForm, TypingStartsTheNameEdit) {
    click(AdjConfModel::kNameColumn, 3, AdjConfModel::kNameColumn, 3);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, "N");
    // The key event carries the text "N", which starts the edit and becomes its text.
    QCoreApplication::sendEvent(form->DG1(), &typed);
    // QPointer turns null once the editor is deleted, which the Return test relies on.
    QPointer<QLineEdit> editor = form->DG1()->findChild<QLineEdit*>("NameEditor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "N");
    // The schedule already holds the typed name while the editor is still open.
    EXPECT_EQ(schedule[2].Name, "N");
}

TEST_F(AdjConfForm, ReturnEndsTheNameEdit) {
    const struct {
        int key;
        int row;
        const char* name;
    } cases[] = {{Qt::Key_Return, 4, "Dawn"}, {Qt::Key_Enter, 6, "Dusk"}};
    // Each key is tried on its own row, so the second case starts from a fresh edit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        click(AdjConfModel::kNameColumn, c.row, AdjConfModel::kNameColumn, c.row);
        // Return on the table itself opens the editor for the selected row.
        key(form->DG1(), Qt::Key_Return);
        QPointer<QLineEdit> editor = form->DG1()->findChild<QLineEdit*>("NameEditor");
        ASSERT_TRUE(editor);
        editor->selectAll();
        editor->insert(c.name);
        key(editor, c.key);
        // The editor is deleted later, so pending deletions are processed before checking that it
        // has gone.
        DrainDeletes();
        EXPECT_FALSE(editor);
        EXPECT_EQ(form->DG1()->findChild<QLineEdit*>("NameEditor"), nullptr);
        EXPECT_EQ(schedule[static_cast<std::size_t>(c.row - 1)].Name, c.name);
        // Still visible: the key ending the edit did not reach the dialog's OK.
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(AdjConfForm, OKFailingSaysSoAndStaysOpen) {
    auto recorder = std::make_shared<platform::UiRecorder>();
    const platform::ScopedUiSink sink(recorder);
    // SaveTable now fails, so OK shows the "not saved" line and leaves the dialog open; once it
    // succeeds, OK closes the dialog.
    table_ok = false;
    form->OKBtn()->click();
    ASSERT_EQ(recorder->boxes().size(), 1u);
    EXPECT_EQ(recorder->boxes()[0].text, lang[kLineConfTableNotSaved]);
    EXPECT_TRUE(form->isVisible());
    table_ok = true;
    form->OKBtn()->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(AdjConfForm, EscapeIsCancelAndRestoresTheNames) {
    // The edit reaches schedule[1] at once; Escape puts back "Night" as well as closing.
    form->Model().SetEditText(2, "edited");
    ASSERT_EQ(schedule[1].Name, "edited");
    key(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(schedule[1].Name, "Night");
}

// Freed from outside: no Cancel (the names keep their edits), the form goes later.
TEST_F(AdjConfForm, FreedFromOutsideKeepsTheEdits) {
    // A dialog of its own is built through the registry, with its own table and state and empty
    // actions.
    DialogRegistry registry;
    ConfScheduleTable table{};
    ConfigurationState st;
    TAdjConf* d = OpenSettingsDialog<TAdjConf>(registry, SettingsDialog::AdjConf, [&] {
        return new TAdjConf(lang, table, st, AdjConfModel::Actions{});
    });
    ASSERT_NE(d, nullptr);
    QPointer<TAdjConf> held(d);
    // Row 5 is table[4], which keeps "edited" because freeing the dialog runs no Cancel.
    d->Model().SetEditText(5, "edited");
    registry.Free(SettingsDialog::AdjConf);
    // The registry's free deletes the dialog later, so pending deletions run before checking the
    // pointer.
    DrainDeletes();
    EXPECT_FALSE(held);
    EXPECT_EQ(table[4].Name, "edited");
}

} // namespace
} // namespace station
