#include "app/opening.h"

#include <chrono>
#include <filesystem>

#include "util/log.h"
#include "util/text.h"

namespace zemora {
namespace {
using namespace std::chrono_literals;
// How often a waiting start looks again; the other copy's exit backup takes
// seconds, so this costs nothing noticeable.
constexpr auto kRetry = 100ms;
}  // namespace

std::string openingFailure(const std::string& reason, const std::string& dataDir) {
  return strf("The shop database could not be opened.\n\n%s\n\nData folder: %s", reason.c_str(),
              dataDir.c_str());
}

ShopOpening::ShopOpening(App& app, platform::DataLock& lock, std::string holdFile)
    : app_(app), lock_(lock), holdFile_(std::move(holdFile)) {}

ShopOpening::~ShopOpening() {
  cancel();
  join();
}

void ShopOpening::setNote(const std::string& note) {
  std::unique_lock lock(app_.ctx.mu);
  app_.ctx.openingNote = note;
}

void ShopOpening::start(std::function<void()> ready,
                        std::function<void(const std::string&)> failed) {
  std::string error;
  bool free = lock_.tryTake(&error);
  if (!free && error.empty()) {
    logLine("another copy is still using the data folder; waiting for it to close");
    setNote(kWaitingNote);
  } else {
    setNote(kCheckingNote);
  }
  thread_ = std::thread(
      [this, ready = std::move(ready), failed = std::move(failed)] { run(ready, failed); });
}

bool ShopOpening::takeLock() {
  for (;;) {
    std::string error;
    if (lock_.tryTake(&error)) return true;
    if (!error.empty()) {
      // A folder that cannot hold the lock (a share without locks) opens as
      // it did before there was one.
      logLine("data folder lock: " + error);
      return true;
    }
    if (cancelled_.load()) return false;
    std::this_thread::sleep_for(kRetry);
  }
}

void ShopOpening::run(const std::function<void()>& ready,
                      const std::function<void(const std::string&)>& failed) {
  if (!takeLock()) return;
  setNote(kCheckingNote);
  if (!holdFile_.empty()) {
    std::error_code ec;
    while (!std::filesystem::exists(holdFile_, ec) && !cancelled_.load())
      std::this_thread::sleep_for(kRetry);
  }
  // Closed before the check began: nothing to open, nothing to back up.
  if (cancelled_.load()) return;
  try {
    openShopData(app_);
  } catch (const std::exception& e) {
    std::string message = openingFailure(e.what(), app_.ctx.dataDir);
    logLine(message);
    {
      std::unique_lock lock(app_.ctx.mu);
      app_.ctx.openingNote = message;
      app_.ctx.openingFailed = true;
    }
    failed_.store(true);
    if (failed) failed(message);
    return;
  }
  if (ready) ready();
}

void ShopOpening::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace zemora
