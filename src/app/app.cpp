/*
 * Builds the App in two stages and closes it. makeApp wires the parts without opening the
 * database, so a server can already answer; openShopData then prepares a pool of its own and
 * publishes it in ctx.db under the write lock. Close takes the same lock, so it waits for requests
 * that hold the read side.
 */
#include "app/app.h"

#include <filesystem>

#include "backup/backup_files.h"
#include "online/address.h"
#include "online/after_restore.h"
#include "platform/private_files.h"
#include "printing/logo_api.h"
#include "store/open.h"
#include "store/settings.h"
#include "update/maker_key.h"
#include "update/update.h"
#include "update/update_link.h"
#include "util/text.h"

namespace zemora {

std::unique_ptr<App> makeApp(const std::string& dataDir, std::shared_ptr<const WebFiles> web) {
  std::error_code ec;
  platform::makePrivateDir(dataDir, ec);
  if (ec) throw std::filesystem::filesystem_error("create the data folder", dataDir, ec);
  auto app = std::make_unique<App>();
  Context& ctx = app->ctx;
  ctx.dataDir = dataDir;
  ctx.dbPath = (std::filesystem::path(dataDir) / "zemora.db").string();
  app->webFS = std::move(web);
  app->online.base = onlineBaseAddress();
  app->updater.makerKey = makerPublicKey();
  // Refers to the updater inside the heap-allocated App, whose address stays the same when the
  // unique_ptr is moved.
  app->folders.waitingUpdateURL = [&updater = app->updater] { return waitingUpdateURL(updater); };
  app->backups.restoreHooks = {forgetLogosOnRestore(app->logos), onlineRestoreHook(app->online)};
  return app;
}

void openShopData(App& app) {
  Context& ctx = app.ctx;
  // Everything before the hand-over runs on a pool of its own, so requests
  // meanwhile get the start-up answer instead of waiting on the lock.
  std::unique_ptr<Pool> db = openDB(ctx.dbPath);
  try {
    ensureSettings(*db);
    noteVersion(*db);
    removeLeftovers(ctx.dataDir, trim(setting(*db, "backup_dir")));
  } catch (...) {
    db->close();
    throw;
  }
  // The database and the opening note change under one lock, so a reader holding it never sees one
  // without the other.
  std::unique_lock lock(ctx.mu);
  ctx.db = std::move(db);
  ctx.openingNote.clear();
  ctx.openingFailed = false;
}

std::unique_ptr<App> NewApp(const std::string& dataDir, std::shared_ptr<const WebFiles> web) {
  auto app = makeApp(dataDir, std::move(web));
  openShopData(*app);
  return app;
}

void App::Close() {
  std::unique_lock lock(ctx.mu);
  // Empty after a failed opening or an earlier Close, so a second call does nothing.
  if (!ctx.db) return;
  try {
    ctx.db->queryText("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const std::exception&) {
    // Best effort: the WAL is replayed at the next open anyway.
  }
  ctx.db->close();
  ctx.db.reset();
}

}  // namespace zemora
