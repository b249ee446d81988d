/*
 * Keeps the times of recent failures per key and works out the wait from them. Times are appended
 * under the lock, so the front of a list is its oldest; waitLocked expects its caller to hold
 * `mu`.
 */
#include "accounts/limiter.h"

#include <algorithm>

namespace zemora {
namespace {
constexpr auto kWindow = std::chrono::seconds(60);
constexpr size_t kLimit = 5;
}  // namespace

std::chrono::milliseconds LoginLimiter::blocked(const std::string& key) {
  std::lock_guard lock(mu);
  return waitLocked(key);
}

std::chrono::milliseconds LoginLimiter::begin(const std::string& key) {
  std::lock_guard lock(mu);
  auto wait = waitLocked(key);
  if (wait.count() <= 0) fails[key].push_back(clockNow());
  return wait;
}

std::chrono::milliseconds LoginLimiter::waitLocked(const std::string& key) {
  auto now = clockNow();
  auto& list = fails[key];
  list.erase(std::remove_if(list.begin(), list.end(), [&](auto t) { return t <= now - kWindow; }),
             list.end());
  if (list.empty()) {
    fails.erase(key);
    return std::chrono::milliseconds(0);
  }
  // With failures at 0, 10, 20, 30 and 40 s, a call at 45 s gets 0 + 60 - 45 = 15 s.
  if (list.size() < kLimit) return std::chrono::milliseconds(0);
  // Rounded up: a wait of a fraction of a millisecond is still a wait.
  return std::chrono::ceil<std::chrono::milliseconds>(list.front() + kWindow - now);
}

void LoginLimiter::fail(const std::string& key) {
  std::lock_guard lock(mu);
  fails[key].push_back(clockNow());
}

void LoginLimiter::reset(const std::string& key) {
  std::lock_guard lock(mu);
  fails.erase(key);
}

}  // namespace zemora
