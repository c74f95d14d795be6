// The Qt event loop run by a test for a while or until something holds.
#pragma once

#include <functional>

namespace tolm_test {

// Runs the event loop for `ms` milliseconds.
void RunLoopFor(int ms);
// Runs the event loop until `done` holds or `timeout_ms` passed; whether it held.
bool RunLoopUntil(const std::function<bool()>& done, int timeout_ms = 5000);

} // namespace tolm_test
