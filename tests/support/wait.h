// Waiting in tests: on an event, never for a fixed time, with budgets that
// hold on a loaded two-core machine under the sanitizers.
#pragma once

#include <chrono>
#include <functional>

namespace zemora::test {

// For an answer or a small step of work to happen.
inline constexpr std::chrono::seconds kEventBudget{60};
// For a copy of the program (or another program) to start or to end.
inline constexpr std::chrono::seconds kStartBudget{180};

// Checks `done` until it holds or `budget` runs out; true when it held.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds budget = kEventBudget);

}  // namespace zemora::test
