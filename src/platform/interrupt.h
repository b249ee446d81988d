// The console interrupt (Ctrl+C) and termination requests.
#pragma once

#include <functional>

namespace zemora::platform {

// Routes SIGINT and SIGTERM to `onInterrupt`, called on a thread of its own.
// Call before starting other threads so that they inherit the signal mask.
void watchInterrupts(std::function<void()> onInterrupt);

}  // namespace zemora::platform
