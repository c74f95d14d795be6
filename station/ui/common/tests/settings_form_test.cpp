// What the settings forms share: the show-time set-up runs when the program shows a form, not
// when the window system shows it again; Escape runs a form's Cancel while a close runs none; the
// grid cell editor ends on Return or Enter without passing the key on (where the grid would
// start a new edit with it, or the dialog press its default button).
#include "ui/common/cell_editor.h"
#include "ui/common/settings_dialog.h"

#include "x_screen.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace station {
namespace {

void key(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

// Cancel counts and closes, as the forms' Cancel does after its model's; FormShow counts.
struct Form : SettingsForm {
    int cancels = 0;
    int shows = 0;
    void FormShow() override { ++shows; }
    void CancelBtnClick() override {
        ++cancels;
        close();
    }
};

TEST(SettingsForm, EscapeIsCancelACloseIsNot) {
    const struct {
        const char* what;
        bool escape;
        int cancels;
    } cases[] = {{"Escape", true, 1}, {"close", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form form;
        form.show();
        if (c.escape) {
            key(&form, Qt::Key_Escape);
        } else {
            form.close();
        }
        EXPECT_EQ(form.cancels, c.cancels);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(SettingsForm, FormShowRunsWhenTheProgramShowsItNotOnARestore) {
    Form form;
    form.show();
    EXPECT_EQ(form.shows, 1);
    ASSERT_TRUE(tolm_test::WaitExposed(form));
    ASSERT_TRUE(tolm_test::MinimiseAndRestore(form));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.shows, 1);
    // Hidden and shown again by the program: a new showing.
    form.hide();
    form.show();
    EXPECT_EQ(form.shows, 2);
}

// Records the keys that reach it past the editor.
struct Grid : QWidget {
    std::vector<int> keys;
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

TEST(CellEditor, ReturnAndEnterEndTheEditThereOtherKeysAsBefore) {
    const struct {
        int key;
        const char* text;
        int finished;
        std::string edited;
        std::vector<int> passed;
    } cases[] = {
        {Qt::Key_Return, "\r", 1, "", {}},
        {Qt::Key_Enter, "\r", 1, "", {}},
        {Qt::Key_A, "a", 0, "ta", {}},
        {Qt::Key_Escape, "\x1b", 0, "", {Qt::Key_Escape}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Grid grid;
        grid.resize(200, 40);
        grid.show();
        int finished = 0;
        std::string edited;
        QPointer<QLineEdit> editor = OpenCellEditor(
            &grid, "CellEditor", QRect(0, 0, 100, 20), "t",
            [&edited](const QString& text) { edited = text.toStdString(); },
            [&finished] { ++finished; });
        ASSERT_TRUE(editor);
        key(editor, c.key, QString::fromLatin1(c.text));
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(edited, c.edited);
        EXPECT_EQ(grid.keys, c.passed);
    }
}

} // namespace
} // namespace station
