// Slows down guessing: a user with 5 failed sign-ins within 60 seconds must
// wait until the oldest of them is a minute old. Memory only.
//
// A password check takes a noticeable time, so tries that arrive together
// would all pass a look at the count made before any of them failed. A
// check therefore starts with `begin`, which counts the try as failed in
// the same step as it looks; a right password then calls `reset`.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "store/clock.h"

namespace zemora {

class LoginLimiter {
 public:
  // How long `key` must still wait; zero or less means not blocked.
  std::chrono::milliseconds blocked(const std::string& key);
  // When `key` is not blocked, records a failure now and returns zero;
  // else returns the wait and records nothing.
  std::chrono::milliseconds begin(const std::string& key);
  void fail(const std::string& key);
  void reset(const std::string& key);

 private:
  std::chrono::milliseconds waitLocked(const std::string& key);
  std::mutex mu;
  std::map<std::string, std::vector<Clock::time_point>> fails;
};

}  // namespace zemora
