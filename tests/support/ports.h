// Loopback addresses for tests.
#pragma once

namespace zemora::test {

// Nobody listens on port 1 of the loopback: a call there is refused at once,
// and nothing is looked up or contacted beyond this computer.
inline constexpr const char* kNobodyListens = "http://127.0.0.1:1";

}  // namespace zemora::test
