// Slows down guessing: a user with 5 failed sign-ins within 60 seconds must
// wait until the oldest of them is a minute old. Memory only.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "store/clock.h"

namespace zemora {

class loginLimiter {
 public:
  // How long `key` must still wait; zero or less means not blocked.
  std::chrono::milliseconds blocked(const std::string& key);
  void fail(const std::string& key);
  void reset(const std::string& key);

 private:
  std::mutex mu;
  std::map<std::string, std::vector<Clock::time_point>> fails;
};

}  // namespace zemora
