// The Qt dialog host with the dialog manager's test templates (platform/win32/tests/fixtures/
// test_dialogs.dlg): widgets placed from the template, input reaching the dialog procedure,
// nested dialogs and the end of the session arriving from a timer, other threads.
#include "platform/qt_dialog_host.h"
#include "test_dialog_procs.h"

#include "win32/dialog_box.h"
#include "win32/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// What the outer dialog procedure received, compared by the tests once the dialog has ended;
// nested holds the inner dialog's result.
struct Seen {
    std::vector<std::pair<int, int>> commands; // id, notification
    std::vector<int> scrolls;                  // positions after each move
    INT_PTR nested = 0;
};
// The plain callback has no context argument, so the fixture points this at its log for the
// duration of each test and resets it afterwards.
Seen* seen = nullptr;

INT_PTR CALLBACK outer_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_INITDIALOG:
        // Starting value 100 in 0 to 255, the value the first test reads before its scroll step.
        SetScrollRange(GetDlgItem(dlg, 130), SB_CTL, 0, 255, FALSE);
        SetScrollPos(GetDlgItem(dlg, 130), SB_CTL, 100, FALSE);
        // Two entries each, so the combo's count is 2 and the list has a row 1 to select.
        for (const char* text : {"one", "two"}) {
            SendDlgItemMessageA(dlg, 150, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            SendDlgItemMessageA(dlg, 160, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        // The first test checks that this leaves the "&Nested" button visible.
        ShowWindow(GetDlgItem(dlg, 180), SW_SHOW);
        return TRUE;
    case WM_COMMAND:
        seen->commands.emplace_back(LOWORD(wparam), HIWORD(wparam));
        // Opens template 101 as a modal dialog owned by this one; its result is what the
        // session-end test expects to be IDCANCEL.
        if (LOWORD(wparam) == 180) {
            seen->nested =
                DialogBoxParamA(nullptr, MAKEINTRESOURCEA(101), dlg, test_dialogs::nested_proc, 0);
        } else if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
            // The button's id becomes the result that run() returns.
            EndDialog(dlg, LOWORD(wparam));
        }
        // Every command is logged, OK's too, which is why the expected list ends with {1,
        // BN_CLICKED}.
        return TRUE;
    case WM_HSCROLL: {
        HWND bar = reinterpret_cast<HWND>(lparam);
        // Only SB_LINERIGHT moves, by 10: from 100 that gives the 110 the first test expects; any
        // other code leaves the position as it is.
        const int step = LOWORD(wparam) == SB_LINERIGHT ? 10 : 0;
        SetScrollPos(bar, SB_CTL, GetScrollPos(bar, SB_CTL) + step, TRUE);
        seen->scrolls.push_back(GetScrollPos(bar, SB_CTL));
        return TRUE;
    }
    case WM_ENDSESSION:
        return test_dialogs::end_with_session(dlg, wparam);
    default:
        return FALSE;
    }
}

// The first button whose text matches exactly, "&" included; nullptr when none does.
QAbstractButton* button(QWidget& dialog, const QString& text) {
    for (auto* b : dialog.findChildren<QAbstractButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// Runs `step` from the event loop once the modal dialog on top has the caption `caption`.
void when_shown(const QString& caption, std::function<void(QDialog&)> step) {
    // Polls every 10 ms; once the caption matches, it stops so the step runs only once and deletes
    // itself later.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, caption, step] {
        // Only the top of the modal stack is checked, so a nested dialog's watcher fires once that
        // dialog is in front.
        auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (top != nullptr && top->windowTitle() == caption) {
            timer->deleteLater();
            timer->stop();
            step(*top);
        }
    });
    timer->start();
}

class QtDialogHostTest : public ::testing::Test {
protected:
    QtDialogHostTest() { seen = &log; }
    ~QtDialogHostTest() override { seen = nullptr; }
    INT_PTR run() {
        // Template 100 without an owner; this blocks in the modal loop, so the watchers must be
        // registered before the call.
        return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(100), nullptr, outer_proc, 0);
    }

    Seen log;
    platform::ScopedDialogHost scope{std::make_shared<platform::QtDialogHost>()};
};

TEST_F(QtDialogHostTest, WidgetsFollowTheTemplateAndInputReachesTheProcedure) {
    when_shown("Test Dialog %d", [&](QDialog& d) {
        EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
        // 200 x 140 units; the OK button at 5, 120 and 40 x 14 of them.
        auto* ok = qobject_cast<QPushButton*>(button(d, "OK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_NEAR(double(ok->x()) / d.width(), 5.0 / 200, 0.01);
        EXPECT_NEAR(double(ok->y()) / d.height(), 120.0 / 140, 0.01);
        EXPECT_NEAR(double(ok->width()) / d.width(), 40.0 / 200, 0.01);
        auto* combo = d.findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->height(), combo->sizeHint().height()) << "one line, not the drop-down";
        EXPECT_EQ(combo->count(), 2);
        EXPECT_FALSE(button(d, "&Nested")->isHidden()) << "shown by WM_INITDIALOG";

        // These three inputs each yield one WM_COMMAND, in this order: 120 for Box, 150 for the
        // list, 160 for the combo.
        button(d, "Box")->click();
        EXPECT_TRUE(qobject_cast<QCheckBox*>(button(d, "Box"))->isChecked());
        d.findChild<QListWidget*>()->setCurrentRow(1);
        emit combo->activated(1);
        auto* bar = d.findChild<QScrollBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->value(), 100);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        // Checked and finished on a later pass of the event loop, after the step has been handled.
        QTimer::singleShot(0, &d, [&d, bar] {
            EXPECT_EQ(bar->value(), 110) << "the procedure's move, not the bar's own";
            button(d, "OK")->click();
        });
    });
    EXPECT_EQ(run(), IDOK);
    const std::vector<std::pair<int, int>> commands = {
        {120, BN_CLICKED}, {150, LBN_SELCHANGE}, {160, CBN_SELCHANGE}, {1, BN_CLICKED}};
    EXPECT_EQ(log.commands, commands);
    EXPECT_EQ(log.scrolls, std::vector<int>{110});
}

TEST_F(QtDialogHostTest, NestedDialogsEndTogetherAtTheEndOfTheSession) {
    QDialog* outer = nullptr;
    when_shown("Test Dialog %d", [&](QDialog& d) {
        outer = &d;
        // Deferred so this callback returns before the click enters the nested dialog's own modal
        // loop.
        QTimer::singleShot(0, &d, [&d] { button(d, "&Nested")->click(); });
        when_shown("Inner", [&](QDialog& inner) {
            EXPECT_EQ(inner.parentWidget(), outer) << "owned by the dialog that opened it";
            // Broadcast, so both dialogs get WM_ENDSESSION and both end with IDCANCEL, leaving no
            // modal widget.
            QTimer::singleShot(0, [] { SendMessageA(HWND_BROADCAST, WM_ENDSESSION, TRUE, 0); });
        });
    });
    EXPECT_EQ(run(), IDCANCEL);
    EXPECT_EQ(log.nested, IDCANCEL);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtDialogHostTest, OffTheApplicationsThreadADialogEndsAtOnce) {
    INT_PTR result = 0;
    // Run away from the application's thread, the dialog is expected to return IDCANCEL without a
    // watcher ever answering it.
    std::thread([&] { result = run(); }).join();
    EXPECT_EQ(result, IDCANCEL);
}

} // namespace
