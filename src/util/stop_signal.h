// The stop signal of the background tasks: closed once at shutdown; every
// task waits on it between runs and wakes at once when it closes.
#pragma once

#include <atomic>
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

  bool closed() const { return closed_.load(); }

  // The flag itself, for work that polls it (a transfer in progress).
  const std::atomic<bool>& flag() const { return closed_; }

  // Waits up to `d`; true when the signal is closed.
  bool waitFor(std::chrono::milliseconds d) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, d, [&] { return closed_.load(); });
  }

  // Waits until `deadline` or the close; true when closed.
  template <class ClockT, class Dur>
  bool waitUntil(std::chrono::time_point<ClockT, Dur> deadline) {
    std::unique_lock lock(mu_);
    return cv_.wait_until(lock, deadline, [&] { return closed_.load(); });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::atomic<bool> closed_{false};
};

}  // namespace zemora
