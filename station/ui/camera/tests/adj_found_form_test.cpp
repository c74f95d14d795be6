// The per-camera settings dialog and the notice window offscreen: loading every page, the
// number edits and the key filter, the sound-file edit, Escape, an outside free and the
// window's destruction, the window showing its points; the camera window's minimise and
// restore while hidden. Screenshots of the four pages, the window with its points and the
// notice.
#include "ui/camera/adj_found_form.h"
#include "ui/common/info_form.h"
#include "ui/common/qt_text.h"
#include "ui/live/chanel_form.h"

#include "base/dialog_log.h"
#include "base/language.h"
#include "live/tests/live_fakes.h"
#include "manual_clock.h"
#include "temp_dir.h"
#include "widget_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <platform/ui_recorder.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace station;
using live_test::BitmapHeader;

// No event loop runs in these tests, so deleteLater objects vanish only when their DeferredDelete
// events are sent here. QPointer fields then read null.
void drain_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Handles whatever the deletions posted in turn.
    QCoreApplication::processEvents();
}

void save(QWidget& w, const char* name) {
    // A failed screenshot is recorded but does not stop the test.
    EXPECT_TRUE(tolm_test::SaveScreenshot(w, TOLM_SCREENSHOT_DIR, name));
}

void type(QWidget* w, int key, const QString& text = {}) {
    // Press and release go straight to the widget, whatever has focus. The text argument carries
    // the typed character.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// A live station on fakes with one camera window under owner. The registry holds the settings
// dialog, opened and freed through the window's hooks.
class AdjFoundForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts below come from this language file by index.
        ASSERT_TRUE(base.LangList.LoadFromFile(std::filesystem::path(TOLM_BIN_DIR) / "tolm.lng"));
        base.ProgramDir = program.path().string();
        base.ReportFlags.fill(true);
        // A fixed local clock, so the report file that Log reads has a known name.
        base.LocalClock = [] { return LocalDateTime{2026, 12, 10, 18, 0, 0, 0}; };
        hooks.QuerryStatus = [](int) { return true; }; // full access: FindBtn on
        // The window's FindBtn reaches Open through this hook.
        hooks.OpenAdjFound = [this](int slot) { Open(slot); };
        hooks.FreeAdjFound = [this] { registry.Free(SettingsDialog::AdjFound); };
        window = AddChanelClick(live, hooks, &owner);
        ASSERT_NE(window, nullptr);
        window->resize(400, 300);
        QCoreApplication::processEvents();
        window->Window().CamNumber = 3;
        // CameraPicture below starts at CamSat[1], so camera 3 is its third entry and the
        // saturation bar must show 40.
        live.Tables.CamSat[3] = 40;
        live.Tables.CamHue[3] = 200;
    }
    void TearDown() override {
        // Frees with the shutdown set while the window still exists.
        registry.Free(kShutdownFrees);
        drain_deletes();
        for (QObject* child : owner.children()) {
            delete dynamic_cast<TFormChanel*>(child);
        }
        // The window's own deferred deletions.
        drain_deletes();
    }

    TFormAdjFound* Open(int slot) {
        // Any dialog already open is freed first, so each call leaves one dialog.
        registry.Free(SettingsDialog::AdjFound);
        AdjFoundModel::Ports ports{base,
                                   live.Slots,
                                   live.AdjFound,
                                   live.Tables,
                                   CameraPicture{bright.data(), contr.data(),
                                                 &live.Tables.CamSat[1], &live.Tables.CamHue[1]},
                                   chips,
                                   [] { return 1; },
                                   [](int) { return true; }};
        dialog = OpenSettingsDialog<TFormAdjFound>(registry, SettingsDialog::AdjFound, [&] {
            return new TFormAdjFound(std::move(ports), slot);
        });
        // Also kept in the QPointer field, which goes null when the dialog is deleted.
        return dialog;
    }
    std::string Log() const {
        // The whole report file as bytes. A missing file yields an empty string.
        std::ifstream in(program.path() / "20261210.rpt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A grey frame through the window (its overlays included).
    void Frame() {
        // A 64 × 48 one-byte frame, every pixel 120, taken by the window so its overlays are drawn
        // over it.
        std::vector<std::uint8_t> grey(64 * 48, 120);
        window->Window().TakeLocalFrame(BitmapHeader(64, 48, 8), grey);
    }

    tolm_test::TempDir program{"tolm-adjfound"};
    live_test::FakeCapture capture;
    live_test::FakeBoard board;
    live_test::NoLivePorts ports;
    BaseState base;
    LiveStation live{capture, board, base, ports.Ports()};
    std::array<std::int32_t, kCameraCount> bright{};
    std::array<std::int32_t, kCameraCount> contr{};
    std::array<bool, kChipCount> chips{true, true, false, false};
    DialogRegistry registry;
    ChanelHooks hooks;
    QWidget owner;
    TFormChanel* window = nullptr;
    QPointer<TFormAdjFound> dialog;
    tolm_test::ScopedManualClock clock{10000};
    std::shared_ptr<platform::UiRecorder> recorder = std::make_shared<platform::UiRecorder>();
    platform::ScopedUiSink sink{recorder};
};

TEST_F(AdjFoundForm, ShowsEveryPageLoadedFromTheWindow) {
    ChanelWindow& w = window->Window();
    w.Detection.Threshold = 44;
    w.Detection.SigmaMode = 0;
    w.UseOutput = 1;
    w.OutputPin = 6;
    w.UseSound = 1;
    w.UseSpeaker = 0;
    w.SoundFile = "alarm.wav";
    w.WriteOnAlarm = 1;
    w.WriteJpeg = 1;
    w.WriteQuality = 75;
    w.UseMinimize = 1;
    w.MinimizeTime = 60;
    w.AlarmMon = 1;
    w.AlarmMonNumber = {1, 0, 1, 0};
    w.NetJpeg = 1;
    w.ChNumber = 2;
    w.Detection.PointCount = 0;
    // Opening goes through the window's button and hook, as a user would.
    tolm_test::FindChild<QToolButton>(window, "FindBtn")->click();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(live.AdjFound.OpenFor(1));
    EXPECT_EQ(tolm_test::FindChild<QScrollBar>(dialog, "SB1")->value(), 44);
    EXPECT_EQ(tolm_test::FindChild<QLabel>(dialog, "Label1")->text(), "17.3%");
    EXPECT_FALSE(tolm_test::FindChild<QScrollBar>(dialog, "SB5")->isEnabled());
    EXPECT_TRUE(tolm_test::FindChild<QCheckBox>(dialog, "UseOutputCB")->isChecked());
    EXPECT_EQ(tolm_test::FindChild<QLineEdit>(dialog, "OutputPinEd")->text(), "6");
    EXPECT_TRUE(tolm_test::FindChild<QLineEdit>(dialog, "Edit1")->isEnabled());
    EXPECT_EQ(tolm_test::FindChild<QLineEdit>(dialog, "Edit1")->text(), "alarm.wav");
    EXPECT_EQ(tolm_test::FindChild<QScrollBar>(dialog, "SatSB")->value(), 40);
    // Camera 3 is expected at index 2 of the 16 entries.
    EXPECT_EQ(tolm_test::FindChild<QComboBox>(dialog, "CamSelectCB")->currentIndex(), 2);
    EXPECT_EQ(tolm_test::FindChild<QComboBox>(dialog, "CamSelectCB")->count(), 16);
    EXPECT_EQ(tolm_test::FindChild<QComboBox>(dialog, "RemSelectCB")->count(), 21);
    EXPECT_EQ(tolm_test::FindChild<QComboBox>(dialog, "ChSelectCB")->currentText(), "2");
    EXPECT_EQ(dialog->Pages()->tabText(0), LangText(base.LangList, 59));
    EXPECT_EQ(dialog->windowTitle(), LangText(base.LangList, 5));

    // The standard grid, shown on the window while the dialog is open.
    tolm_test::FindChild<QPushButton>(dialog, "B1")->click();
    // The timer's work runs by hand; the point count is expected only after it.
    dialog->Timer1Timer();
    EXPECT_EQ(tolm_test::FindChild<QLabel>(dialog, "Label11")->text(), "4000");
    Frame();
    const QImage& picture = window->Panel1()->Picture();
    // The first point's position, in per mille, is turned into panel pixels to find where it was
    // drawn.
    const int px = PerMilleToPixel(window->Panel1()->width(), w.Detection.PointX[0]);
    const int py = PerMilleToPixel(window->Panel1()->height(), w.Detection.PointY[0]);
    EXPECT_EQ(QColor(picture.pixel(px, py)), QColor(0, 255, 0));
    save(*window, "camera_window_points.png");

    const char* names[] = {"adj_found_detection.png", "adj_found_alarm.png",
                           "adj_found_network.png", "adj_found_picture.png"};
    for (int page = 0; page < 4; ++page) {
        dialog->Pages()->setCurrentIndex(page);
        // Lets the new page lay out and paint before the screenshot.
        QCoreApplication::processEvents();
        save(*dialog, names[page]);
    }
    // The picture page hides the window's points.
    EXPECT_TRUE(live.AdjFound.ShowsPicturePage);
    dialog->Pages()->setCurrentIndex(0);
    EXPECT_FALSE(live.AdjFound.ShowsPicturePage);
}

// The board list reports a choice and the end of an edit whether or not the board changed:
// only a new board is logged and marks the dialog modified.
TEST_F(AdjFoundForm, TheBoardSelectorLogsOnlyAChange) {
    // The expected line is built with the same function and language entries the dialog logs with.
    const std::string line = DialogLogText(base.LangList, 244, base.LangList[280], -1);
    const struct {
        const char* what;
        QString text;
        bool choose; // chosen from the list, else typed and the edit left
        int board;
        bool changed;
    } cases[] = {
        {"the same board chosen", "2", true, 2, false},
        {"the edit left unchanged", "2", false, 2, false},
        {"an absent board typed", "3", false, 2, false},
        {"another board chosen", "1", true, 1, true},
        {"another board typed", "1", false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases may change the board, so every case starts from board 2 in a freshly
        // opened dialog.
        window->Window().ChNumber = 2;
        tolm_test::FindChild<QToolButton>(window, "FindBtn")->click();
        ASSERT_TRUE(dialog);
        dialog->Timer1Timer();
        // The model is made ready before the list is used.
        ASSERT_TRUE(dialog->Model().Ready());
        const std::string before = Log();
        auto* list = tolm_test::FindChild<QComboBox>(dialog, "ChSelectCB");
        if (c.choose) {
            const int index = list->findText(c.text);
            ASSERT_GE(index, 0);
            list->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, so the signal a user's choice would give is
            // emitted by hand.
            Q_EMIT list->activated(index);
        } else {
            list->lineEdit()->setText(c.text);
            // Stands in for the focus leaving the edit after typing.
            Q_EMIT list->lineEdit()->editingFinished();
        }
        EXPECT_EQ(window->Window().ChNumber, c.board);
        EXPECT_EQ(list->currentText(), QString::number(c.board));
        EXPECT_EQ(dialog->Model().Modified(), c.changed);
        // The search starts at the old file length, so only a line written by this case counts.
        EXPECT_EQ(Log().find(line, before.size()) != std::string::npos, c.changed);
        registry.Free(SettingsDialog::AdjFound);
        // Frees the dialog so the next case reopens it through FindBtn.
        drain_deletes();
    }
}

TEST_F(AdjFoundForm, NumberEditsFilterKeysAndPastes) {
    window->Window().OutputPin = 3;
    window->Window().UseOutput = 1;
    window->Window().UseMinimize = 1;
    window->Window().MinimizeTime = 20;
    Open(1);
    dialog->Timer1Timer();
    QLineEdit* pin = tolm_test::FindChild<QLineEdit>(dialog, "OutputPinEd");
    pin->selectAll();
    // The typed 9 replaces the selected text. The test expects the edit's rule to turn it into 1,
    // the window's field to follow, and two recorded UI calls.
    type(pin, Qt::Key_9, "9");
    EXPECT_EQ(pin->text(), "1");
    EXPECT_EQ(window->Window().OutputPin, 1);
    EXPECT_EQ(recorder->calls().size(), 2u);

    recorder->clear();
    // A letter changes neither the text nor the field; one UI call is recorded.
    type(pin, Qt::Key_A, "a");
    EXPECT_EQ(pin->text(), "1");
    EXPECT_EQ(recorder->calls().size(), 1u);

    // Pasted text that is no number is refused: the edit keeps its last text.
    recorder->clear();
    QLineEdit* minimize = tolm_test::FindChild<QLineEdit>(dialog, "MinimizeTimeEd");
    minimize->selectAll();
    QGuiApplication::clipboard()->setText("3x");
    minimize->paste();
    EXPECT_EQ(minimize->text(), "20");
    EXPECT_EQ(window->Window().MinimizeTime, 20);
    EXPECT_EQ(recorder->calls().size(), 1u);
    // A pasted number goes through the rule.
    minimize->selectAll();
    QGuiApplication::clipboard()->setText("2");
    minimize->paste();
    // The pasted 2 is expected to come out of the rule as 5, for both the text and the field.
    EXPECT_EQ(minimize->text(), "5");
    EXPECT_EQ(window->Window().MinimizeTime, 5);
}

TEST_F(AdjFoundForm, SoundFileIsTakenOnEnter) {
    window->Window().UseSound = 1;
    window->Window().UseSpeaker = 0;
    Open(1);
    QLineEdit* edit1 = tolm_test::FindChild<QLineEdit>(dialog, "Edit1");
    edit1->setFocus();
    edit1->selectAll();
    // Each character arrives as text with no key code, as typed input.
    for (QChar ch : QString("siren.wav")) {
        type(edit1, 0, ch);
    }
    // The file name is checked only after Return.
    type(edit1, Qt::Key_Return);
    EXPECT_EQ(window->Window().SoundFile, "siren.wav");
}

TEST_F(AdjFoundForm, EscapeCancels) {
    window->Window().Detection.Threshold = 10;
    Open(1);
    dialog->Timer1Timer();
    // The bar change reaches the window's threshold at once; Escape must restore the old value.
    tolm_test::FindChild<QScrollBar>(dialog, "SB1")->setValue(200);
    EXPECT_EQ(window->Window().Detection.Threshold, 200);
    // Escape is sent to the dialog itself, not to a child control.
    type(dialog, Qt::Key_Escape);
    EXPECT_EQ(window->Window().Detection.Threshold, 10);
    drain_deletes();
    // The QPointer is null only after the deferred delete runs.
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(live.AdjFound.Open);
    EXPECT_NE(Log().find(base.LangList[241]), std::string::npos);
}

TEST_F(AdjFoundForm, OutsideFreeAndTheWindowsDestructionRunNoCancel) {
    Open(1);
    dialog->Timer1Timer();
    tolm_test::FindChild<QScrollBar>(dialog, "SB1")->setValue(200);
    // The status free marks the dialog closed at once, before any deferred delete runs.
    registry.Free(kSystemStatusFrees);
    EXPECT_FALSE(live.AdjFound.Open);
    drain_deletes();
    EXPECT_FALSE(dialog);
    EXPECT_EQ(window->Window().Detection.Threshold, 200) << "changes stay";
    const std::string log = Log();
    EXPECT_EQ(log.find(base.LangList[248]), std::string::npos) << "no change line";
    EXPECT_NE(log.find(base.LangList[247]), std::string::npos) << "the closing line";

    // Reopened, then the window goes: the dialog goes with it.
    tolm_test::FindChild<QToolButton>(window, "FindBtn")->click();
    ASSERT_TRUE(dialog);
    // Deleting the camera window must also delete its dialog and clear the registry entry.
    delete window;
    window = nullptr;
    drain_deletes();
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(registry.IsOpen(SettingsDialog::AdjFound));
}

// Counts the user events it is given.
struct Probe : QObject {
    int events = 0;
    // Takes and counts only User events; any other event goes to QObject.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++events;
            return true;
        }
        return QObject::event(e);
    }
};
Probe& notice_probe() {
    // A static probe, so a posted event stays valid after the test returns.
    static Probe probe;
    return probe;
}

TEST(ChanelPanel, AHiddenWindowIsMinimisedAndRestoredWithoutShowing) {
    live_test::FakeCapture capture;
    live_test::FakeBoard board;
    live_test::NoLivePorts ports;
    BaseState base;
    LiveStation live{capture, board, base, ports.Ports()};
    QWidget owner;
    TFormChanel* form = AddChanelClick(live, {}, &owner);
    ASSERT_NE(form, nullptr);
    // Minimise and restore on the hidden window change only the panel's state, never its
    // visibility.
    form->hide(); // stealth
    form->Panel1()->Minimize();
    EXPECT_TRUE(form->Panel1()->Minimized());
    EXPECT_FALSE(form->isVisible());
    form->Panel1()->Restore();
    EXPECT_FALSE(form->Panel1()->Minimized());
    EXPECT_FALSE(form->isVisible());
    form->show();
    // Once shown, the panel's minimise minimises the window itself.
    form->Panel1()->Minimize();
    EXPECT_TRUE(form->isMinimized());
    form->Panel1()->Restore();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->isVisible());
    delete form;
}

TEST(InfoNotice, OneNoticeAtATimeClosedByAClick) {
    InfoNotice notice;
    // Showing handles no other message: a pending timer (a scheduled load, the shut-down) does
    // not run inside the caller.
    bool pending_ran = false;
    // Both a zero-delay timer and a posted event are pending. If ShowNotice processed events, one
    // of them would run.
    QTimer::singleShot(0, [&] { pending_ran = true; });
    QCoreApplication::postEvent(&notice_probe(), new QEvent(QEvent::User));
    notice.ShowNotice("\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5", "Archive write failed");
    EXPECT_FALSE(pending_ran);
    EXPECT_EQ(notice_probe().events, 0);
    QPointer<TFormInfo> first = notice.FormInfo();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(first->size(), QSize(495, 97));
    EXPECT_EQ(first->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(first->Text1()->text(), QString::fromUtf8("Внимание"));
    save(*first, "notice_window.png");

    // A second notice reuses the same window. Exactly one visible notice window exists afterwards.
    notice.ShowNotice("\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5", "Archive write failed");
    EXPECT_EQ(notice.FormInfo(), first.data());
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        open += dynamic_cast<TFormInfo*>(w) != nullptr && w->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(open, 1);

    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A press on the text label closes the notice; it is deleted only when deferred deletes are
    // drained.
    QApplication::sendEvent(first->Text2(), &click);
    drain_deletes();
    EXPECT_FALSE(first);
    EXPECT_EQ(notice.FormInfo(), nullptr);
    // After a close, the next notice creates a new window.
    notice.ShowNotice("a", "b");
    EXPECT_NE(notice.FormInfo(), nullptr);
}

} // namespace
