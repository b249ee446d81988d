#include "store/open.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "store/schema.h"
#include "util/text.h"

namespace zemora {
namespace {

[[noreturn]] void closeAndThrow(Pool& db, const std::string& msg) {
  db.close();
  throw std::runtime_error(msg);
}

// A new database file is made here, empty and readable by its owner alone,
// before SQLite opens it: SQLite gives its -wal and -shm files the mode of
// the database file. An existing file keeps its permissions.
void createPrivately(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != EEXIST) throw std::runtime_error("create " + path + ": " + std::strerror(errno));
}

}  // namespace

std::string sqliteURI(const std::string& path, const std::string& params) {
  std::string out = "file:";
  for (char c : path) {
    switch (c) {
      case '\\':
        out += '/';
        break;
      case '%':
        out += "%25";
        break;
      case ' ':
        out += "%20";
        break;
      case '?':
        out += "%3f";
        break;
      case '#':
        out += "%23";
        break;
      default:
        out += c;
    }
  }
  if (!params.empty()) out += "?" + params;
  return out;
}

int schemaVersion() {
  return static_cast<int>(migrations().size());
}

std::unique_ptr<Pool> openDB(const std::string& path) {
  createPrivately(path);
  auto db = std::make_unique<Pool>(sqliteURI(path, "_txlock=immediate"), kConnectionSettings);
  db->setLimits(PoolLimits{6, 3, std::chrono::seconds(300)});
  try {
    db->queryText("PRAGMA journal_mode=WAL");
  } catch (const std::exception& e) {
    closeAndThrow(*db, std::string("enable WAL: ") + e.what());
  }
  std::optional<std::string> check;
  try {
    check = db->queryText("PRAGMA quick_check");
  } catch (const std::exception& e) {
    closeAndThrow(*db, std::string("database check failed: ") + e.what());
  }
  if (check.value_or("") != "ok")
    closeAndThrow(*db, "database file is damaged (" + check.value_or("") + "); restore a backup");
  try {
    migrate(*db);
  } catch (const std::exception& e) {
    closeAndThrow(*db, e.what());
  }
  return db;
}

void migrate(Pool& db) {
  int64_t have = db.queryInt("PRAGMA user_version");
  // No build writes a version below zero: such a file is not ours to change.
  if (have < 0)
    throw std::runtime_error(strf("unknown schema version %lld", static_cast<long long>(have)));
  const auto& all = migrations();
  for (int64_t i = have + 1; i <= static_cast<int64_t>(all.size()); ++i) {
    Tx tx(db);
    try {
      tx.execScript(all[i - 1]);
    } catch (const std::exception& e) {
      throw std::runtime_error(strf("migration %lld: %s", static_cast<long long>(i), e.what()));
    }
    tx.execScript(strf("PRAGMA user_version=%lld", static_cast<long long>(i)));
    tx.commit();
  }
}

}  // namespace zemora
