// The stop signal of the background tasks: closed once at shutdown; every
// task waits on it between runs and ends when it closes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zemora {

class StopSignal {
 public:
  // Closes the signal and wakes every waiter; later calls do nothing.
  void close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    cv_.notify_all();
  }

  bool closed() {
    std::lock_guard lock(mu_);
    return closed_;
  }

  // Waits until `deadline` or the close; true when closed.
  template <class ClockT, class Dur>
  bool waitUntil(std::chrono::time_point<ClockT, Dur> deadline) {
    std::unique_lock lock(mu_);
    return cv_.wait_until(lock, deadline, [&] { return closed_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool closed_ = false;
};

}  // namespace zemora
