// The end of the session: SIGTERM, SIGHUP and SIGINT as the window system's quit request.
#include "platform/session_end.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe the handlers write to (one SessionEnd at a time).
volatile sig_atomic_t g_write_fd = -1;

extern "C" void on_session_end(int signal) {
    const int saved = errno;
    const char number = static_cast<char>(signal);
    // A full pipe already holds a request; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = write(g_write_fd, &number, 1);
    errno = saved;
}

} // namespace

SessionEnd::SessionEnd() {
    int fds[2];
    if (g_write_fd != -1 || pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(read_fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [fd = read_fd_] {
        char drained[16];
        while (read(fd, drained, sizeof drained) > 0) {
        }
        // What QCoreApplication::quit() sends, posted: it also reaches a program whose only
        // loop is a modal dialog's, where quit() would do nothing.
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    });
    g_write_fd = write_fd_;
    struct sigaction action = {};
    action.sa_handler = on_session_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &previous_[i]);
    }
    installed_ = true;
}

SessionEnd::~SessionEnd() {
    if (installed_) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &previous_[i], nullptr);
        }
        g_write_fd = -1;
    }
    notifier_.reset();
    if (read_fd_ != -1) {
        close(read_fd_);
    }
    if (write_fd_ != -1) {
        close(write_fd_);
    }
}

} // namespace platform
