// The X-server support: under tools/x-run.sh a window manager frames windows, minimise and
// restore reach the widget as the window system's hide and show, and the screen grab sees what
// was really painted. Offscreen the same calls run without a window manager.
#include "event_loop.h"
#include "x_screen.h"

#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window painted in one colour that counts its show events.
class Probe : public QWidget {
public:
    Probe() {
        setWindowTitle(QStringLiteral("probe"));
        resize(200, 120);
        move(100, 100);
    }
    int shows = 0;

protected:
    void showEvent(QShowEvent*) override { ++shows; }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

TEST(XScreen, RestoreAfterMinimiseShowsTheWindowAgain) {
    Probe w;
    w.show();
    ASSERT_TRUE(tolm_test::WaitExposed(w));
    EXPECT_EQ(w.shows, 1);
    ASSERT_TRUE(tolm_test::MinimiseAndRestore(w));
    if (tolm_test::OnXServer()) {
        // The window manager unmapped and mapped the window: Qt shows the widget again.
        EXPECT_EQ(w.shows, 2);
        EXPECT_FALSE(w.isMinimized());
    }
}

TEST(XScreen, WindowManagerFramesAndScreenGrabSeesThePaint) {
    if (!tolm_test::OnXServer()) {
        GTEST_SKIP() << "no window manager offscreen";
    }
    Probe w;
    w.show();
    ASSERT_TRUE(tolm_test::WaitExposed(w));
    // The frame (title bar and border) comes with the window manager's reparenting.
    EXPECT_TRUE(tolm_test::RunLoopUntil(
        [&] { return w.frameGeometry().height() > w.geometry().height(); }));
    ASSERT_TRUE(tolm_test::RunLoopUntil([&] {
        const QImage screen = tolm_test::GrabScreen();
        const QPoint centre = w.mapToGlobal(w.rect().center());
        return screen.valid(centre) && screen.pixelColor(centre) == QColor(Qt::red);
    }));
    EXPECT_TRUE(tolm_test::SaveScreen(QStringLiteral("x_screen_probe.png")));
}

} // namespace
