#include "app/app.h"

#include <filesystem>

#include "backup/backup_files.h"
#include "online/address.h"
#include "platform/private_files.h"
#include "store/open.h"
#include "store/settings.h"
#include "update/maker_key.h"
#include "update/update.h"
#include "util/text.h"

namespace zemora {

std::unique_ptr<App> NewApp(const std::string& dataDir, std::shared_ptr<const WebFiles> web) {
  std::error_code ec;
  platform::makePrivateDir(dataDir, ec);
  if (ec) throw std::filesystem::filesystem_error("create the data folder", dataDir, ec);
  auto app = std::make_unique<App>();
  app->dataDir = dataDir;
  app->dbPath = (std::filesystem::path(dataDir) / "zemora.db").string();
  app->webFS = std::move(web);
  app->db = openDB(app->dbPath);
  ensureSettings(*app->db);
  noteVersion(*app->db);
  removeLeftovers(dataDir, trim(setting(*app->db, "backup_dir")));
  app->onlineBase = onlineBaseAddress();
  app->upd.makerKey = makerPublicKey();
  return app;
}

void App::Close() {
  std::unique_lock lock(mu);
  if (!db) return;
  try {
    db->queryText("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (const std::exception&) {
    // Best effort: the WAL is replayed at the next open anyway.
  }
  db->close();
  db.reset();
}

}  // namespace zemora
