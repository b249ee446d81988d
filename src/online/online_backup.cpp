/*
 * Makes a backup of the database, blanks the online bookkeeping in that copy, and uploads it
 * compressed unless its hash equals the last one sent. Only the snapshot is taken under the shared
 * lock; tidying, hashing, packing and the upload work on the copy while the program goes on. The
 * outcome is stored in the settings, where the sending task reads when the last backup was. A
 * helper turns the service's timestamps into local time.
 */
#include "online/online_backup.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <shared_mutex>

#include "backup/backups.h"
#include "online/call.h"
#include "online/files.h"
#include "store/clock.h"
#include "store/context.h"
#include "store/settings.h"
#include "update/file_check.h"

namespace zemora {

namespace {

// Settings that change through syncing and backing up themselves. Left in the copy, a new
// online_last_sync alone would change the hash and force an upload. "online_on" is not listed, so
// the copy keeps it.
const char* kStateKeys[] = {"online_epoch",       "online_upto",        "online_voids_since",
                            "online_last_sync",   "online_last_backup", "online_backup_sha",
                            "online_backup_size", "online_phones",      "online_error",
                            "online_backup_error"};

std::string utcStamp(Clock::time_point t) {
  std::time_t tt = Clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

void removeQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Stores settings when a database is open (it may be mid-restore).
void storeState(Context& ctx, const json& pairs) {
  // Takes the lock itself, so a caller must not already hold ctx.mu: a shared_mutex may not be
  // locked twice by one thread.
  std::shared_lock lock(ctx.mu);
  if (ctx.db) setSettings(*ctx.db, pairs);
}

}  // namespace

void tidyBackupCopy(const std::string& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // Guarded before the result is checked, because SQLite usually hands out a handle even when
  // opening fails, and it must be closed too.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, sqlite3_close);
  if (rc != SQLITE_OK)
    throw std::runtime_error("tidy the online copy: " + std::string(sqlite3_errstr(rc)));
  auto fail = [&](const char* what) {
    throw std::runtime_error(std::string("tidy the online copy: ") + what + ": " +
                             sqlite3_errmsg(db));
  };
  std::string sql = "UPDATE settings SET value = '' WHERE key IN (";
  for (size_t i = 0; i < std::size(kStateKeys); i++) sql += i ? ",?" : "?";
  sql += ")";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail("prepare");
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(st, sqlite3_finalize);
  for (size_t i = 0; i < std::size(kStateKeys); i++)
    sqlite3_bind_text(st, int(i + 1), kStateKeys[i], -1, SQLITE_STATIC);
  if (sqlite3_step(st) != SQLITE_DONE) fail("blank the online state");
  // Finalized here because sqlite3_close returns SQLITE_BUSY while a statement is still open.
  stmt.reset();
  // Rebuilds the file without free pages, where old values could linger and make the hash differ.
  if (sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK) fail("compact");
  if (sqlite3_close(guard.release()) != SQLITE_OK)
    throw std::runtime_error("tidy the online copy: close failed");
}

void onlineBackup(Context& ctx, OnlineService& online, Backups& backups, const std::string& token,
                  bool forced) {
  std::string path, gz, lastSha;
  try {
    {
      std::shared_lock lock(ctx.mu);
      if (!ctx.db || setting(*ctx.db, "setup_done") != "1") return;
      std::string name = createBackup(ctx, backups, "online");
      path = (std::filesystem::path(ctx.dataDir) / "backups" / name).string();
      lastSha = setting(*ctx.db, "online_backup_sha");
    }
    tidyBackupCopy(path);
    std::string sha = fileSHA256(path);
    Clock::time_point now = clockNow();
    // The hash is that of the tidied, unpacked database. An unchanged copy is deleted yet still
    // counts as a backup made now, so the next one is due a day later.
    if (sha == lastSha && !forced) {
      removeQuietly(path);
      storeState(ctx, {{"online_backup_error", ""}, {"online_last_backup", localTimeStr(now)}});
      return;
    }
    // Set before packing starts, so that the handler below also removes a half-written file.
    gz = path + ".gz";
    gzipFile(path, gz);
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(gz, ec);
    if (ec) throw std::runtime_error("could not read " + gz + ": " + ec.message());
    OnlineRequest req;
    req.path = "/v1/online/backup";
    req.token = token;
    req.bodyFile = gz;
    req.hasBody = true;
    req.headers = {{"Content-Type", "application/gzip"},
                   {"X-Backup-Made", utcStamp(now)},
                   {"X-Backup-Sha256", sha}};
    req.timeout = std::chrono::minutes(30);
    // Throws for any status but 200, so the new hash is stored only once the service has accepted
    // the upload. After a failure the old hash stays and the same data is sent again.
    onlineCall(online.base, req);
    storeState(ctx, {{"online_backup_error", ""},
                     {"online_backup_sha", sha},
                     {"online_last_backup", localTimeStr(now)},
                     {"online_backup_size", std::to_string(size)}});
    // Only the packed file goes; the plain copy stays in the backups folder.
    removeQuietly(gz);
  } catch (const std::exception& e) {
    storeState(ctx, {{"online_backup_error", e.what()}});
    if (!gz.empty()) removeQuietly(gz);
    throw;
  }
}

// Returns an empty string for text it cannot read. For a time of 10:00:00+02:00 the offset is 7200
// seconds, which gives 08:00:00 UTC before the change to local time. Fractions of a second are
// dropped.
std::string rfc3339ToLocal(const std::string& text) {
  int y, mo, d, h, mi, s;
  char t;
  int used = 0;
  // %n is not counted among the seven fields; it records where the fraction or zone begins.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &t, &h, &mi, &s,
                  &used) != 7)
    return "";
  if (t != 'T' && t != 't' && t != ' ') return "";
  std::string rest = text.substr(used);
  if (!rest.empty() && rest[0] == '.') {
    size_t i = 1;
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) i++;
    if (i == 1) return "";
    rest = rest.substr(i);
  }
  long offset = 0;
  if (rest == "Z" || rest == "z") {
    offset = 0;
  } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':') {
    int oh, om;
    if (std::sscanf(rest.c_str() + 1, "%2d:%2d", &oh, &om) != 2) return "";
    // The sign covers hours and minutes together: "-03:30" gives -(180 + 30) * 60 = -12600.
    offset = (oh * 60L + om) * 60L * (rest[0] == '-' ? -1 : 1);
  } else {
    return "";
  }
  // Second 60 is let through for leap seconds, and day 31 in any month. timegm carries the excess
  // over, so April 31 becomes May 1.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return "";
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // timegm reads the fields as UTC whatever the computer's time zone, so taking off the offset
  // gives the true instant.
  std::time_t utc = timegm(&tm) - offset;
  return localTimeStr(Clock::from_time_t(utc));
}

}  // namespace zemora
