/*
 * Runs the background thread that sends sales and backups to the online service. The thread waits
 * for a nudge or the end of the tick, then makes one pass: fetch the token, sync if due, back up
 * if due. The timers belong to the thread alone, while the stop flag is shared under the task's
 * mutex. A failed sync ends the pass, so no backup is tried until a later one.
 */
#include "online/loop.h"

#include <shared_mutex>

#include "online/online_backup.h"
#include "online/state.h"
#include "online/sync.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/error.h"
#include "util/log.h"

namespace zemora {

namespace {

// The service no longer takes the credential: retrying soon is pointless.
bool refusedCredential(const ApiError& e) {
  return e.code == "online:moved" || e.code == "online:token" || e.code == "online:revoked";
}

// A missing or unreadable time counts as due. Exactly 24 hours is not yet due.
bool backupDue(const std::string& last, Clock::time_point now) {
  auto t = parseLocalTime(last);
  return !t || now - *t > std::chrono::hours(24);
}

}  // namespace

void onlineTick(Context& ctx, OnlineService& online, Backups& backups, OnlineTimers& timers,
                const std::string& reason) {
  std::string token, lastBackup;
  {
    // Held only for these reads: onlineBackup locks ctx.mu itself, and a restore needing the
    // exclusive lock must not wait for a network call.
    std::shared_lock lock(ctx.mu);
    if (!ctx.db) return;
    OnlineToken t = onlineToken(ctx, *ctx.db);
    // Written only when the text differs, so repeated ticks with the same problem do not rewrite
    // the setting.
    if (t.token.empty() && !t.reason.empty() && setting(*ctx.db, "online_error") != t.reason)
      setSettings(*ctx.db, {{"online_error", t.reason}});
    token = t.token;
    lastBackup = setting(*ctx.db, "online_last_backup");
  }
  if (token.empty()) return;

  Clock::time_point now = clockNow();
  if (!reason.empty() || now >= timers.nextSync) {
    try {
      onlineSync(ctx, online, token, !reason.empty());
      timers.nextSync = clockNow() + std::chrono::minutes(2);
    } catch (const ApiError& e) {
      timers.nextSync =
          clockNow() + (refusedCredential(e) ? std::chrono::minutes(30) : std::chrono::minutes(2));
      logLine("online sync: " + e.msg);
      return;
    } catch (const std::exception& e) {
      timers.nextSync = clockNow() + std::chrono::minutes(2);
      logLine(std::string("online sync: ") + e.what());
      return;
    }
  }

  now = clockNow();
  // nextBackup moves only after a failure, holding off the next try for an hour. After a success
  // the stored backup time does the spacing. A "backup" nudge overrides both.
  if (reason == "backup" || (backupDue(lastBackup, now) && now >= timers.nextBackup)) {
    try {
      onlineBackup(ctx, online, backups, token, reason == "backup");
    } catch (const std::exception& e) {
      timers.nextBackup = clockNow() + std::chrono::hours(1);
      logLine(std::string("online backup: ") + e.what());
    }
  }
}

void OnlineTask::start() {
  std::lock_guard lock(mu_);
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

void OnlineTask::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  // Joined without holding mu_, which the thread itself needs in order to see the stop flag.
  if (thread_.joinable()) thread_.join();
}

bool OnlineTask::sleepFor(std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  return !cv_.wait_for(lock, d, [&] { return stopping_; });
}

// nullopt means stopped and ends run(); an empty string means that the time passed without a
// nudge, and gives a plain tick.
std::optional<std::string> OnlineTask::nextNudge(std::chrono::milliseconds d) {
  // The queue has its own wake-up; look at the stop signal between short
  // waits on it.
  auto until = std::chrono::steady_clock::now() + d;
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return std::nullopt;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) return std::string();
    auto slice = std::min(left, std::chrono::milliseconds(200));
    if (auto n = online_.nudge.popFor(slice)) return n;
  }
}

void OnlineTask::run() {
  OnlineTimers timers;
  for (;;) {
    std::optional<std::string> nudge = nextNudge(tick);
    if (!nudge) return;  // stopped
    if (*nudge == "sale" && !sleepFor(saleDelay)) return;
    // An exception leaving the thread function would end the whole program; caught here, it costs
    // one pass.
    try {
      onlineTick(ctx_, online_, backups_, timers, *nudge);
    } catch (const std::exception& e) {
      logLine(std::string("online: ") + e.what());
    }
  }
}

}  // namespace zemora
