// A small bounded queue of wake-up texts. Pushing never waits: when the queue
// is full the wake-up is dropped (one already waiting does the same job).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace zemora {

class NudgeQueue {
 public:
  explicit NudgeQueue(size_t room) : room_(room) {}

  // False when the queue was full and the text was dropped.
  bool tryPush(std::string text) {
    {
      std::lock_guard lock(mu_);
      if (items_.size() >= room_) return false;
      items_.push_back(std::move(text));
    }
    ready_.notify_one();
    return true;
  }

  // Waits up to `timeout` for a text.
  std::optional<std::string> popFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    if (!ready_.wait_for(lock, timeout, [&] { return !items_.empty(); })) return std::nullopt;
    std::string t = std::move(items_.front());
    items_.pop_front();
    return t;
  }

  size_t size() {
    std::lock_guard lock(mu_);
    return items_.size();
  }

 private:
  size_t room_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::string> items_;
};

}  // namespace zemora
