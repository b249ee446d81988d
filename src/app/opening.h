// Opening the shop's data behind the start-up page: the server answers (and
// the window shows the program) at once, while this waits for a copy that
// is still closing, runs the database check and the migrations, and only
// then hands the database to requests. Until then every request that needs
// the data is answered 503 with what is happening.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/app.h"
#include "platform/data_lock.h"

namespace zemora {

// What the start-up page says.
inline constexpr const char* kCheckingNote = "Checking the shop's data…";
inline constexpr const char* kWaitingNote =
    "Zemora POS is finishing a backup; it will open in a moment.";

// The environment variable that holds the database check until the file it
// names exists: tests use it to see the start-up page. Read once at start.
inline constexpr const char* kHoldCheckVariable = "ZEMORA_HOLD_CHECK_UNTIL";

// "The shop database could not be opened. ..." as the staff read it.
std::string openingFailure(const std::string& reason, const std::string& dataDir);

class ShopOpening {
 public:
  // `lock` is the data folder's lock; `holdFile` the test hook's file ("" for none).
  ShopOpening(App& app, platform::DataLock& lock, std::string holdFile);
  ~ShopOpening();
  ShopOpening(const ShopOpening&) = delete;
  ShopOpening& operator=(const ShopOpening&) = delete;

  // Sets the note the first answers give (waiting when another copy holds
  // the data folder) and starts the work on a thread of its own. `ready`
  // runs on that thread once the data is open; `failed` with the message
  // the staff read when it cannot be.
  void start(std::function<void()> ready, std::function<void(const std::string&)> failed);
  // Shutdown: ends the waiting early. A check already under way runs to
  // its end (it changes nothing and the exit backup may follow).
  void cancel() { cancelled_.store(true); }
  void join();
  bool failed() const { return failed_.load(); }

 private:
  void run(const std::function<void()>& ready,
           const std::function<void(const std::string&)>& failed);
  // Waits for the data folder's lock; false when cancelled first.
  bool takeLock();
  void setNote(const std::string& note);

  App& app_;
  platform::DataLock& lock_;
  std::string holdFile_;
  std::thread thread_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> failed_{false};
};

}  // namespace zemora
