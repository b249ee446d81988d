/*
 * Checks a condition every 10 ms against a steady-clock deadline, and at least once even when the
 * budget is zero.
 */
#include "support/wait.h"

#include <thread>

namespace zemora::test {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds budget) {
  auto deadline = std::chrono::steady_clock::now() + budget;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace zemora::test
