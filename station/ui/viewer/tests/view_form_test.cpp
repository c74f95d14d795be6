// The viewer form over its engine and an archive written by the station's writer: the form
// follows the model (controls, caption colour, timers), mouse input reaches the handlers, the
// clear button asks and the viewer is re-checked after the question; screenshots of a local
// alarm frame zoomed and of a remote frame (build/screenshots/viewer_*.png).
#include "ui/viewer/view_form.h"

#include "event_loop.h"
#include "notice_on_screen.h"
#include "view_fixture.h"
#include "x_screen.h"

#include "ui/common/qt_text.h"
#include "viewer/view_time.h"

#include <platform/ui_recorder.h>
#include <win32/dialogs.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <filesystem>

namespace viewer_test {
namespace {

struct Box : platform::UiRecorder {
    std::function<void()> during;
    int button = IDOK;
    int boxes = 0;
    std::string text;
    int message_box(HWND, std::string_view t, std::string_view, UINT) override {
        ++boxes;
        text = t;
        if (during) {
            during();
        }
        return button;
    }
};

void Press(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class ViewForm : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_TRUE(lang.LoadFromFile(std::filesystem::path(TOLM_BIN_DIR) / "tolm.lng"));
        width = 384;
        height = 288;
        for (int id = 0; id < 6; ++id) {
            put(id, 1 + id, id % 2 == 0, id % 2 == 1);
        }
        hooks.PrintMenuClick = [this] { calls.push_back("print"); };
        hooks.SaveJPGMenuClick = [this] { calls.push_back("jpeg"); };
        hooks.AdjPlayMenuClick = [this] { calls.push_back("adjplay"); };
        form = std::make_unique<TViewForm>(*model, hooks);
    }
    void TearDown() override { form.reset(); }

    // Lets the form's timers run until the viewer is idle.
    void Settle() {
        QElapsedTimer t;
        t.start();
        while (!idle() && t.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QApplication::processEvents();
    }

    void Screenshot(const char* name) {
        QDir().mkpath(TOLM_SCREENSHOT_DIR);
        EXPECT_TRUE(form->grab().save(QString(TOLM_SCREENSHOT_DIR) + "/" + name));
    }

    ViewMenuHooks hooks;
    std::vector<std::string> calls;
    std::shared_ptr<Box> box = std::make_shared<Box>();
    platform::ScopedUiSink sink{box};
    std::unique_ptr<TViewForm> form;
};

TEST_F(ViewForm, ShowsTheNewestShownFrameAndFollowsThePlay) {
    RequestFiltr[5] = false; // frame 5 (manual, camera 6) filtered out
    form->show();
    EXPECT_EQ(form->windowTitle(), LangText(lang, 24));
    // Stepping back: the timer runs, the controls but Stop are off.
    EXPECT_TRUE(form->Timer(ViewTimer::PlayRew1Timer).isActive());
    EXPECT_FALSE(form->Button("LRewBut")->isEnabled());
    EXPECT_TRUE(form->Button("StopBut")->isEnabled());
    EXPECT_FALSE(form->FilterBox(FilterList::Alarm)->isEnabled());
    EXPECT_FALSE(form->MenuItem("PrintMenu")->isEnabled());
    Settle();
    EXPECT_EQ(model->CurPosition, 4);
    EXPECT_FALSE(form->Timer(ViewTimer::PlayRew1Timer).isActive());
    EXPECT_TRUE(form->Button("LRewBut")->isEnabled());
    EXPECT_TRUE(form->Image1()->isVisible());
    EXPECT_FALSE(form->SearchLabel()->isVisible());
    EXPECT_EQ(StationText(form->Label1()->text()),
              DateTimeText(model->Record.time) + " " + CamNames[5]);
    EXPECT_EQ(form->Label1()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(form->PB1()->value(), 4 * 1000 / 6);
    EXPECT_EQ(form->FilterBox(FilterList::System)->count(), 21);
    EXPECT_EQ(form->FilterBox(FilterList::Request)->item(5)->checkState(), Qt::Unchecked);
    const CivilTime t = CivilOf(model->Record.time);
    EXPECT_EQ(form->DTP2()->date(), QDate(t.year, t.month, t.day));
    EXPECT_EQ(form->DTP1()->time(), QTime(t.hour, t.minute, t.second, t.millisecond));
    // Forward play with the interval, then to the end.
    form->Button("RRevBut")->click();
    EXPECT_TRUE(form->Timer(ViewTimer::PlayTimer).isActive());
    EXPECT_EQ(form->Timer(ViewTimer::PlayTimer).interval(), PlayInterval);
    Settle();
    EXPECT_EQ(model->CurPosition, 4);
    // A click on a filter item re-reads.
    form->FilterBox(FilterList::Alarm)->item(4)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(AlarmFiltr[4]);
    Settle();
    EXPECT_EQ(model->CurPosition, 3);
    // The playback settings move the interval of a running play timer at once.
    form->Button("LRewBut")->click();
    form->Button("RRevBut")->click();
    model->SetPlayTimersInterval(321);
    form->Sync();
    EXPECT_TRUE(form->Timer(ViewTimer::PlayTimer).isActive());
    EXPECT_EQ(form->Timer(ViewTimer::PlayTimer).interval(), 321);
    form->Button("StopBut")->click();
    EXPECT_FALSE(form->Timer(ViewTimer::PlayTimer).isActive());
    form->hide();
    EXPECT_FALSE(model->Positions.visible);
}

TEST_F(ViewForm, MouseOnTheProgressBarTheSelectorAndThePicture) {
    form->show();
    Settle();
    Press(form->PB1(), QPoint(0, 2));
    EXPECT_EQ(model->JumpPercent, 0);
    EXPECT_EQ(model->CurPosition, 0);
    QPushButton* rem = form->findChild<QPushButton*>("RemBtn");
    Press(rem, QPoint(2, 2), Qt::RightButton);
    EXPECT_EQ(model->ViewStation, 20);
    EXPECT_EQ(form->Label5()->text(), "20");
    EXPECT_FALSE(rem->isEnabled()); // waiting for the answer
    EXPECT_TRUE(form->Timer(ViewTimer::ReqTimer).isActive());
    EXPECT_EQ(form->Timer(ViewTimer::ReqTimer).interval(), 10000);
    form->Button("StopBut")->click();
    Press(rem, QPoint(2, 2), Qt::LeftButton);
    EXPECT_EQ(model->ViewStation, 0);
    EXPECT_EQ(form->Label5()->text(), LangText(lang, 171));
    // Zoomed twice, a click on the picture's right edge holds it at the panel's right edge.
    QPushButton* zoomIn = form->findChild<QPushButton*>("ZoomInBtn");
    for (int i = 0; i < 10; ++i) {
        zoomIn->pressed();
        zoomIn->released();
    }
    EXPECT_NEAR(model->ZoomFactor, 2.0, 1e-9);
    QLabel* image = form->Image1();
    Press(image, QPoint(image->width() - 2, image->height() / 2));
    EXPECT_EQ(image->x() + image->width(), form->Panel2()->width());
}

TEST_F(ViewForm, ClearAsksAndTheViewerIsCheckedAfterTheQuestion) {
    right3 = true;
    form->show();
    Settle();
    box->button = IDCANCEL;
    form->Button("CLRBut")->click();
    EXPECT_EQ(box->boxes, 1);
    EXPECT_EQ(box->text, lang[182]);
    EXPECT_EQ(afterClear, 0);
    // Hidden while the question is open (a lock): nothing is cleared.
    box->button = IDOK;
    box->during = [this] { form->hide(); };
    form->Button("CLRBut")->click();
    EXPECT_EQ(afterClear, 0);
    box->during = nullptr;
    form->show();
    Settle();
    form->Button("CLRBut")->click();
    // Under the notice: every control off until it is on the screen and the clear has run.
    EXPECT_EQ(afterClear, 0);
    EXPECT_FALSE(form->Button("CLRBut")->isEnabled());
    EXPECT_FALSE(form->Button("R1But")->isEnabled());
    painted();
    EXPECT_EQ(afterClear, 1);
    EXPECT_TRUE(form->Button("CLRBut")->isEnabled());
    EXPECT_TRUE(form->SearchLabel()->isVisible());
    EXPECT_FALSE(form->Image1()->isVisible());
    // The cleared archive holds nothing: the notice says so, not that a filter hides a record.
    EXPECT_EQ(form->SearchLabel()->text(), LangText(lang, 324));
    // Print and export take the picture on the screen only.
    form->MenuItem("PrintMenu")->trigger();
    form->MenuItem("AdjPlayMenu")->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"adjplay"}));
}

// A handler that stops the request time-out and arms it again (an answer that makes the time
// search ask for the next frame) gives the new request the whole time-out on the real timer.
TEST_F(ViewForm, ARequestArmedAgainInsideAnAnswerGetsTheWholeTimeOut) {
    form->show();
    Settle();
    Press(form->findChild<QPushButton*>("RemBtn"), QPoint(2, 2)); // station 1
    form->Button("StopBut")->click();
    form->findChild<QPushButton*>("SearchBtn")->click();
    ASSERT_EQ(model->Search(), SearchStage::WaitFirst);
    QTimer& req = form->Timer(ViewTimer::ReqTimer);
    ASSERT_TRUE(req.isActive());
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 400) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_LT(req.remainingTime(), kReqTimeoutMs - 300);
    // The first frame, half a day before the time sought: the search asks for the last one.
    ArchAnswerRecord r;
    r.Code = archive::kFound;
    r.Position = 1;
    r.Record.camera = 2;
    r.Record.time = model->SearchTarget - 0.5;
    QElapsedTimer since_answer;
    since_answer.start();
    model->Port().TakeArchiveAnswer(r, nullptr, true);
    ASSERT_EQ(model->Search(), SearchStage::WaitLast);
    ASSERT_TRUE(req.isActive());
    // Whole but for the time this test itself took since the answer (a loaded machine may
    // hold it back); the first request's 400 ms are not taken off.
    const int remaining = req.remainingTime();
    EXPECT_GT(remaining, kReqTimeoutMs - 20 - int(since_answer.elapsed()));
}

// The viewer's clear on the X server: when the archive is erased, the notice is on the screen
// over the viewer (a grab of the whole screen from inside the clear;
// build/screenshots/tests/xcb/notice_over_viewer.png).
TEST_F(ViewForm, TheNoticeIsOnTheScreenWhenTheViewerClears) {
    if (!tolm_test::OnXServer()) {
        GTEST_SKIP() << "what is on the screen needs the X server";
    }
    InfoNotice notice;
    QImage screen;
    QRect heading;
    ViewHost host = Host();
    host.ShowNoticeThen = [&notice](const std::string& h, const std::string& m,
                                    std::function<void()> work) {
        notice.ShowNoticeThen(h, m, std::move(work));
    };
    host.FreeNotice = [&notice] { notice.Free(); };
    host.AfterClear = [&] {
        heading = test::NoticeHeadingOnScreen(notice);
        screen = tolm_test::GrabScreen();
        tolm_test::SaveScreen("notice_over_viewer.png");
        ++afterClear;
    };
    ViewModel viewer(host);
    ctx.viewer = &viewer.Positions;
    {
        TViewForm shown(viewer, hooks);
        shown.show();
        ASSERT_TRUE(tolm_test::WaitExposed(shown));
        ASSERT_TRUE(tolm_test::RunLoopUntil([&viewer] { return !viewer.Controls.Playing; }));
        shown.Button("CLRBut")->click();
        ASSERT_TRUE(tolm_test::RunLoopUntil([&] { return afterClear == 1 && !viewer.Clearing(); }));
        EXPECT_TRUE(test::NoticeHeadingPainted(screen, heading));
        EXPECT_EQ(notice.FormInfo(), nullptr);
    }
    ctx.viewer = &model->Positions;
}

TEST_F(ViewForm, ScreenshotsOfALocalAlarmFrameZoomedAndOfARemoteFrame) {
    // An alarm frame with its zone around the middle.
    pixels[9] = archive::test::id_pixels(9, width, height);
    sizes[9] = {width, height};
    archive::ArchFrame f = frame(9);
    f.camera = 3;
    f.alarm = true;
    f.zone_x = 600;
    f.zone_y = 400;
    f.zone_size = 300;
    ASSERT_EQ(archive::ArchWriteFrame(ctx, f), archive::kWritten);
    form->show();
    Settle();
    EXPECT_TRUE(form->Image1()->isVisible());
    EXPECT_EQ(form->Label1()->palette().color(QPalette::WindowText), QColor(Qt::red));
    QPushButton* zoomIn = form->findChild<QPushButton*>("ZoomInBtn");
    for (int i = 0; i < 5; ++i) {
        zoomIn->pressed();
        zoomIn->released();
    }
    QLabel* image = form->Image1();
    Press(image, QPoint(image->width() * 6 / 10, image->height() * 4 / 10));
    QApplication::processEvents();
    Screenshot("viewer_local_alarm_zoomed.png");
    // The zone frame is in the picture shown: red at its left edge.
    const QImage shown = image->pixmap().toImage();
    const int x1 = (600 - 150) * width / 1000;
    const int y = 400 * height / 1000;
    EXPECT_EQ(shown.pixelColor(x1, y), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(x1 + 1, y), QColor(255, 0, 0));

    // Station 1's frame, answered over the link.
    Press(form->findChild<QPushButton*>("RemBtn"), QPoint(2, 2));
    ArchAnswerRecord r;
    r.Code = archive::kFound;
    r.Position = 41;
    r.Percent = 80;
    r.Record.camera = 5;
    r.Record.manual = 1;
    r.Record.time = model->CurTime;
    const archive::Picture picture = archive::test::id_picture(3, 384, 288);
    model->Port().TakeArchiveAnswer(r, &picture, true);
    EXPECT_TRUE(idle());
    EXPECT_EQ(model->CurPosition, 41);
    EXPECT_TRUE(form->Image1()->isVisible());
    EXPECT_EQ(form->PB1()->value(), 800);
    EXPECT_EQ(form->Label1()->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_EQ(StationText(form->Label1()->text()),
              DateTimeText(r.Record.time) + " " + lang[118] + " 5");
    Screenshot("viewer_remote.png");
}

} // namespace
} // namespace viewer_test
