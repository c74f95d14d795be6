// The end of the session: each of the system's signals reaches the application as its quit
// request on the GUI thread, however many threads the process runs, also where the program's
// only loop is a modal dialog's; without a SessionEnd the signal's own handling is back.
#include "platform/session_end.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>

namespace {

// Counts the application's Quit events and the thread they ran on.
class QuitWatch : public QObject {
public:
    int quits = 0;
    bool on_gui_thread = true;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::Quit) {
            ++quits;
            on_gui_thread = on_gui_thread && QThread::currentThread() == qApp->thread();
        }
        return false;
    }
};

TEST(SessionEnd, EachSignalIsTheApplicationsQuitRequestOnTheGuiThread) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        QuitWatch watch;
        qApp->installEventFilter(&watch);
        {
            const platform::SessionEnd session_end;
            ASSERT_TRUE(session_end.Installed());
            // Sent to the whole process from another thread, as the system does.
            QTimer::singleShot(0, [signal] {
                QThread* sender = QThread::create([signal] { kill(getpid(), signal); });
                sender->start();
                QObject::connect(sender, &QThread::finished, sender, &QObject::deleteLater);
            });
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            limit.start(5000);
            EXPECT_EQ(QCoreApplication::exec(), 0);
        }
        qApp->removeEventFilter(&watch);
        EXPECT_EQ(watch.quits, 1);
        EXPECT_TRUE(watch.on_gui_thread);
        // The previous handling is back.
        struct sigaction now = {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

// A program whose work is one modal dialog (as the installer's): the dialog closes.
TEST(SessionEnd, AModalDialogsLoopEndsWithIt) {
    const platform::SessionEnd session_end;
    QDialog dialog;
    QTimer::singleShot(0, [] { kill(getpid(), SIGTERM); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &dialog, [&dialog] { dialog.done(42); });
    limit.start(5000);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

} // namespace
