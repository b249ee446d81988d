// The sending task: one background thread that syncs and backs up online,
// on a 30-second tick and whenever it is nudged.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backup/backups.h"
#include "online/service.h"
#include "store/clock.h"

namespace zemora {

struct Context;

// The two timers of the sending task; both start at the start of time.
struct OnlineTimers {
  Clock::time_point nextSync{};
  Clock::time_point nextBackup{};
};

// One pass. `reason` is "sale", "sync", "backup" or "" (the tick).
void onlineTick(Context& ctx, OnlineService& online, Backups& backups, OnlineTimers& timers,
                const std::string& reason);

class OnlineTask {
 public:
  OnlineTask(Context& ctx, OnlineService& online, Backups& backups)
      : ctx_(ctx), online_(online), backups_(backups) {}
  ~OnlineTask() { stop(); }
  OnlineTask(const OnlineTask&) = delete;
  OnlineTask& operator=(const OnlineTask&) = delete;

  void start();
  // Ends the task; a request to the service in flight finishes first (each
  // has its own time limit).
  void stop();

  // How long the task waits between passes and after a "sale" nudge (tests
  // shorten them before start()).
  std::chrono::milliseconds tick{30000};
  std::chrono::milliseconds saleDelay{3000};

 private:
  void run();
  // Waits up to `d`; false when stopped meanwhile.
  bool sleepFor(std::chrono::milliseconds d);
  // The next nudge, or none after `d` or when stopped.
  std::optional<std::string> nextNudge(std::chrono::milliseconds d);

  Context& ctx_;
  OnlineService& online_;
  Backups& backups_;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopping_ = false;
};

}  // namespace zemora
