#include "backup/restore.h"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <vector>

#include "backup/backup_files.h"
#include "backup/backups.h"
#include "backup/known_schema.h"
#include "backup/last_backup.h"
#include "store/audit.h"
#include "store/context.h"
#include "store/open.h"
#include "store/settings.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"

namespace zemora {

namespace fs = std::filesystem;

namespace {

const char* const kNewerBackup =
    "This backup was made by a newer version of Zemora POS. Update the program first.";

// A read-only look at a file nobody vouches for, before any of this
// program's code (migrations, triggers) runs on it: SQLite's defensive
// mode, no functions called from the schema, its own health check, the
// shop's tables, a schema version this program can bring up to date, and
// exactly the schema that version of the program makes.
void checkStranger(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(sqliteURI(path).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                           nullptr);
  auto fail = [&](const std::string& msg) {
    sqlite3_close_v2(db);
    throw std::runtime_error(msg);
  };
  if (rc != SQLITE_OK) fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  auto first = [&](const char* sql, std::string& out) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    int step = sqlite3_step(st);
    if (step == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(st);
    return step == SQLITE_ROW || step == SQLITE_DONE;
  };
  std::string text;
  if (!first("PRAGMA trusted_schema = OFF", text)) fail(sqlite3_errmsg(db));
  if (!first("PRAGMA quick_check", text))
    fail(std::string("database check failed: ") + sqlite3_errmsg(db));
  if (text != "ok") fail("database file is damaged (" + text.substr(0, 200) + ")");
  if (!first("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
             "('sales','products','users')",
             text))
    fail(sqlite3_errmsg(db));
  if (text != "3") fail("it is missing shop data");
  if (!first("PRAGMA user_version", text)) fail(sqlite3_errmsg(db));
  int64_t version = parseInt64(text).value_or(0);
  std::string difference;
  try {
    difference = schemaDifference(db, version);
  } catch (const std::exception& e) {
    fail(e.what());
  }
  if (!difference.empty() && version > schemaVersion()) {
    sqlite3_close_v2(db);
    throw ApiError(400, kNewerBackup);
  }
  if (!difference.empty()) fail(difference);
  sqlite3_close_v2(db);
}

// Opens the live file again after a failed swap, from the safety copy.
void putBack(Context& ctx, const std::string& safetyPath) {
  if (safetyPath.empty()) return;
  removeDatabaseFiles(ctx.dbPath);
  try {
    copyFilePrivately(safetyPath, ctx.dbPath);
    ctx.db = openDB(ctx.dbPath);
  } catch (const std::exception& e) {
    logLine(std::string("restore: putting the safety copy back failed: ") + e.what());
  }
}

}  // namespace

void openDBReadCheck(const std::string& path) {
  checkStranger(path);
  // Only now does the program's own opening routine, with its migrations,
  // touch the file: an older backup is brought up to date in place.
  std::unique_ptr<Pool> db = openDB(path);
  try {
    if (db->queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                     "('sales','products','users')") != 3)
      throw std::runtime_error("it is missing shop data");
    db->queryText("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (...) {
    db->close();
    throw;
  }
  db->close();
}

void restoreBackup(Context& ctx, Backups& backups, const std::string& name, const User& user) {
  if (!isBackupName(name)) throw ApiError(400, "invalid backup name");
  std::string folder = backupFolder(ctx);
  std::string path = (fs::path(folder) / name).string();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw ApiError(404, "Backup not found");
  try {
    openDBReadCheck(path);
  } catch (const ApiError&) {
    throw;
  } catch (const std::exception& e) {
    throw ApiError(400, std::string("That backup cannot be used: ") + e.what());
  }

  // The safety copy is made under the exclusive lock: once every running
  // request has finished and none can start, so each sale answered before
  // the swap is in it.
  std::unique_lock lock(ctx.mu);
  std::string safetyName, safetyPath;
  json programOwn = programSettings(nullptr);
  // What the rest of the program must do on the restored file.
  std::vector<std::function<void(Pool&)>> afterSwap;
  for (const RestoreHook& hook : backups.restoreHooks) afterSwap.push_back(hook(ctx.db.get()));
  if (ctx.db) {
    try {
      // Its pruning must not take the file about to be restored.
      safetyName = createBackup(ctx, backups, "before-restore", name);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("could not save a safety copy first: ") + e.what());
    }
    safetyPath = (fs::path(folder) / safetyName).string();
    programOwn = programSettings(ctx.db.get());
    try {
      ctx.db->queryText("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
      // The safety copy holds everything; the file is replaced anyway.
    }
    ctx.db->close();
    ctx.db.reset();
  }
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(ctx.dbPath + suffix, ec);

  try {
    copyFilePrivately(path, ctx.dbPath);
  } catch (const std::exception& e) {
    putBack(ctx, safetyPath);
    throw std::runtime_error(std::string("restore failed: ") + e.what());
  }
  try {
    ctx.db = openDB(ctx.dbPath);
  } catch (const std::exception& e) {
    putBack(ctx, safetyPath);
    throw std::runtime_error(std::string("the backup would not open: ") + e.what());
  }
  ensureSettings(*ctx.db);
  // Where updates come from is this copy's, never the file's.
  withTx(*ctx.db, [&](Tx& tx) { setSettings(tx, programOwn); });
  for (auto& step : afterSwap) step(*ctx.db);
  audit(*ctx.db, &user, "backup.restore", 0, "backup",
        {{"name", name}, {"safety_copy", safetyName}});
  logLine("restored the backup " + name + "; safety copy " + safetyName);
}

}  // namespace zemora
