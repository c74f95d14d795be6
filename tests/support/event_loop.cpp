/*
 * Runs a local Qt event loop for a set time, or in 2 ms slices until a condition holds or a
 * deadline passes.
 */
#include "event_loop.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>

namespace tolm_test {

void RunLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunLoopUntil(const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        // done is checked before the deadline, so with timeout_ms 0 it is still tried once before
        // giving up.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        RunLoopFor(2);
    }
    return true;
}

} // namespace tolm_test
