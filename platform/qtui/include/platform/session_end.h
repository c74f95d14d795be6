// The end of the session on this platform. The system ends a running program's session with
// SIGTERM (the machine shuts down), SIGHUP (its terminal or login session is gone) or SIGINT
// (interrupted); while a SessionEnd lives, each of them becomes the window system's request
// that the application end, made on the GUI thread: the application's Quit event (what
// QCoreApplication::quit() sends), the way a window system asks an application to end at the
// end of a session. Unless the program takes it, its windows close and its event loops end;
// the station takes it and runs its shut-down first.
//
// The signal handlers only write the signal's number to a pipe; a QSocketNotifier on the GUI
// thread reads it. Each handler is good for one signal: a second one of the same kind, while the
// program is still shutting down, ends it the system's way.
#pragma once

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace platform {

class SessionEnd {
public:
    // Needs the Qt application; one at a time.
    SessionEnd();
    // The signals' previous handling comes back.
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Whether the handlers are in place.
    bool Installed() const { return installed_; }

private:
    int read_fd_ = -1;
    int write_fd_ = -1;
    bool installed_ = false;
    struct sigaction previous_[3] = {};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform
