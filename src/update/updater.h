// The self-update's own state: what the feed offers, the download, and the
// settings start-up gives it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zemora {

// The feed's answer.
struct UpdateInfo {
  std::string version;
  std::string url;  // absolute once fetched
  std::string notes;
  std::string sha256;     // lower-case hex, or empty
  std::string signature;  // base64 Ed25519 signature over `signedUpdateText`, or empty
  int64_t size = 0;       // 0: not compared
  std::string feed;       // a new feed address, or empty
  bool operator==(const UpdateInfo&) const = default;
};

// Time limits; tests shorten them.
struct UpdateTimes {
  std::chrono::milliseconds firstWait{std::chrono::seconds(60)};
  std::chrono::milliseconds every{std::chrono::hours(6)};
  std::chrono::milliseconds feedLimit{std::chrono::seconds(15)};
  std::chrono::milliseconds downloadLimit{std::chrono::minutes(30)};
};

struct Updater {
  std::mutex mu;  // guards the fields up to `restart`
  std::optional<UpdateInfo> info;
  std::string state;  // "", "downloading", "ready" or "failed"
  std::string err;    // the last download error
  bool restart = false;

  // Set once before any task starts; read without the lock.
  UpdateTimes times;
  // The executable an update may replace; empty for none.
  std::string exePath;
  // Installed by the system's package manager: updates come from there, so
  // this copy never replaces itself and only tells of a newer version.
  bool packaged = false;
  // The maker's raw Ed25519 public key (update/maker_key.h); "" lets
  // nothing through.
  std::string makerKey;
  // Whether a quit request really ends the program (a window or the console
  // wait is watching for it).
  std::function<bool()> canRestart = [] { return false; };
  // Fires the program's quit signal; tests put their own in its place.
  std::function<void()> quit;

  // The download task; `closing` cuts it short at shutdown.
  std::atomic<bool> closing{false};
  std::mutex taskMu;
  std::thread task;

  ~Updater() {
    closing = true;
    std::lock_guard lock(taskMu);
    if (task.joinable()) task.join();
  }
};

}  // namespace zemora
