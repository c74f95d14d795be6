// The installer's dialog in the window system's dialog host, as the program `setup` shows it:
// its window icon, the status line centred in a frame, and each step of an operation painted
// on the status line while the operation holds the dialog's thread.
#include "setup_fixture.h"

#include "setup_dialog.h"
#include "texts.h"

#include "platform/cp1251.h"
#include "platform/qt_dialog_host.h"
#include "x_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <functional>

namespace setup_test {
namespace {

QString shown(const char* cp1251) {
    return QString::fromStdString(platform::cp1251::to_utf8(cp1251));
}

QAbstractButton* button(QWidget& dialog, const char* text) {
    for (auto* b : dialog.findChildren<QAbstractButton*>()) {
        if (b->text() == shown(text)) {
            return b;
        }
    }
    return nullptr;
}

// The texts a label showed each time it was painted.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel& label) : label_(label) { label.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &label_ && event->type() == QEvent::Paint) {
            texts.push_back(label_.text());
        }
        return false;
    }
    QStringList texts;

private:
    QLabel& label_;
};

// Runs `step` from the event loop once the installer's dialog is on the screen.
void when_shown(std::function<void(QDialog&)> step) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (top != nullptr && top->windowTitle() == shown(setup::text::kDialogCaption)) {
            timer->deleteLater();
            timer->stop();
            step(*top);
        }
    });
    timer->start();
}

class SetupWindowTest : public InstallerTest {
protected:
    platform::ScopedDialogHost host{std::make_shared<platform::QtDialogHost>()};
    setup::SetupDialogModel model;
};

TEST_F(SetupWindowTest, ShowsItsIconAndPaintsEachStepOfTheInstall) {
    when_shown([&](QDialog& d) {
        ASSERT_TRUE(tolm_test::WaitExposed(d));
        EXPECT_FALSE(d.windowIcon().isNull());
        EXPECT_EQ(d.windowIcon().availableSizes().value(0), QSize(32, 32));
        QLabel* status = nullptr;
        for (auto* label : d.findChildren<QLabel*>()) {
            if (label->text() == shown(setup::text::kStatusWelcome)) {
                status = label;
            }
        }
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->alignment() & Qt::AlignHCenter);
        EXPECT_EQ(status->frameShape(), QFrame::Box);

        PaintedTexts painted(*status);
        button(d, setup::text::kButtonInstall)->click();
        // The thread was held from the click to the end: only the at-once paints happened.
        for (const char* step : {setup::text::kStatusCopyingFiles, setup::text::kStatusRegistry,
                                 setup::text::kStatusInstallingDriver}) {
            EXPECT_TRUE(painted.texts.contains(shown(step))) << step;
        }
        QTimer::singleShot(100, &d, [&d] {
            tolm_test::SaveScreen("setup_dialog.png");
            button(d, setup::text::kButtonExit)->click();
        });
    });
    EXPECT_EQ(setup::RunSetupDialog(nullptr, model), IDCANCEL);
    EXPECT_EQ(model.status(), setup::text::kStatusInstallDone);
}

} // namespace
} // namespace setup_test
