// Loopback ports for tests that start the program as a process.
#pragma once

namespace zemora::test {

// A loopback port nobody listens on right now.
int freePort();

}  // namespace zemora::test
