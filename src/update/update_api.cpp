/*
 * Serves the admin's update requests on the shared Updater: one asks the feed, one starts the
 * download, one sets the restart flag and fires the quit signal. The install itself happens later,
 * in `finishUpdate` at shutdown. `updateStatus` locks `u.mu` itself, so the handlers call it only
 * while not holding that lock.
 */
#include "update/update_api.h"

#include <thread>

#include "store/audit.h"
#include "store/context.h"
#include "update/update.h"
#include "util/error.h"
#include "util/quit_signal.h"
#include "util/text.h"
#include "util/version.h"

namespace zemora {

Reply checkUpdateNow(Context& ctx, Updater& u, Request& req, const User* user) {
  UpdateSettings s = updateSettings(ctx.db.get());
  if (s.feed.empty())
    throw ApiError(400, strf("This copy of %s cannot check for updates.", kDisplayName));
  std::string newFeed;
  try {
    // Passing `u.closing` lets a shutdown cut the feed request short.
    newFeed = checkUpdate(ctx, u, s, &u.closing);
  } catch (const std::exception&) {
    throw ApiError(400, strf("Could not reach the %s website. Check the internet connection and "
                             "try again.",
                             kDisplayName));
  }
  if (!newFeed.empty()) moveFeed(*ctx.db, newFeed);
  return json{{"update", updateStatus(u)}, {"version", kVersion}};
}

Reply downloadUpdateNow(Context& ctx, Updater& u, Request& req, const User* user) {
  {
    // The block drops the lock before `updateStatus` takes the same mutex, which is not recursive.
    std::lock_guard lock(u.mu);
    if (u.state == "failed") u.state.clear();
  }
  startDownload(ctx, u);
  json status = updateStatus(u);
  if (status.is_null()) throw ApiError(400, "There is no new version waiting.");
  return json{{"update", status}};
}

Reply restartForUpdate(Context& ctx, Updater& u, Request& req, const User* user) {
  json status = updateStatus(u);
  if (status.is_null() || status.value("state", "") != "ready")
    throw ApiError(400, "The new version is not ready yet.");
  if (!status.value("can_restart", false))
    throw ApiError(400,
                   strf("Close %s to finish the update. It installs by itself.", kDisplayName));
  {
    std::lock_guard lock(u.mu);
    // `finishUpdate` reads this flag after its install attempt and starts the program again when
    // it is set.
    u.restart = true;
  }
  withTx(*ctx.db, [&](Tx& tx) {
    audit(tx, user, "app.restart_update", 0, "",
          json{{"from", kVersion}, {"to", status.value("version", "")}});
  });
  // The answer reaches the client before the window closes.
  std::function<void()> quit = u.quit ? u.quit : requestQuit;
  // The thread outlives this call, so it holds its own copy of `quit`.
  std::thread([quit] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    quit();
  }).detach();
  return {};
}

}  // namespace zemora
