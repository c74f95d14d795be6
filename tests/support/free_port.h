// A TCP port of 127.0.0.1 free now, for a test's listening socket (the system's choice for an
// ephemeral bind), so that tests run side by side never listen on the same port.
#pragma once

namespace tolm_test {

// 0 when none could be had.
int FreeTcpPort();

} // namespace tolm_test
