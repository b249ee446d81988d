// Bringing a copy back from the online service and restoring it.
#include <filesystem>
#include <mutex>
#include <shared_mutex>

#include "accounts/session.h"
#include "api/helpers.h"
#include "backup/backup_files.h"
#include "backup/restore.h"
#include "online/call.h"
#include "online/files.h"
#include "online/handlers.h"
#include "online/online_backup.h"
#include "online/state.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/error.h"
#include "util/log.h"
#include "util/text.h"

namespace zemora {

namespace {

void answer(httplib::Response& res, int status, const json& body) {
  writeJSON(res, status, body);
}

// "zemora-YYYYMMDD-HHMMSS-from-online.db" for the local time now.
std::string broughtBackName() {
  // Cut by fixed position, so it relies on nowStr's zero-padded layout: "2024-03-05 14:07:09"
  // gives "20240305" and "140709".
  std::string t = nowStr();  // YYYY-MM-DD HH:MM:SS
  std::string date = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
  std::string time = t.substr(11, 2) + t.substr(14, 2) + t.substr(17, 2);
  return "zemora-" + date + "-" + time + "-from-online.db";
}

}  // namespace

// Reads the session and credential under a shared lock, then downloads, unpacks and calls the
// restore with that lock released: a download may take up to 30 minutes and would otherwise keep a
// writer waiting on ctx.mu.
void onlineRestoreHandler(Context& ctx, OnlineService& online, Backups& backups,
                          const httplib::Request& http, httplib::Response& res,
                          const Request& req) {
  // A browser sends a custom header across sites only after a preflight, so a plain form or link
  // elsewhere stops here, before the session is read.
  if (!allowedHost(http.get_header_value("Host")) || http.get_header_value("X-Zemora") != "1") {
    res.status = 403;
    res.set_content("forbidden", "text/plain; charset=utf-8");
    return;
  }
  std::optional<User> user;
  std::string token;
  // Holds onlineReady's refusal until the admin check below is done, so that a user who is not an
  // admin gets the 403 and not the reason.
  std::optional<ApiError> notReady;
  {
    std::shared_lock lock(ctx.mu);
    if (!ctx.db) {
      answer(res, 503, {{"error", "The database is restarting. Try again in a moment."}});
      return;
    }
    try {
      user = sessionUser(*ctx.db, req);
      if (user && user->IsAdmin()) token = onlineReady(ctx, *ctx.db);
    } catch (const ApiError& e) {
      notReady = e;
    } catch (const std::exception& e) {
      logLine(std::string("session lookup: ") + e.what());
      user.reset();
    }
  }
  if (!user || !user->IsAdmin()) {
    answer(res, 403, {{"error", "Only an admin can restore a backup."}});
    return;
  }
  if (token.empty()) {
    answer(res, 400, {{"error", notReady ? notReady->msg : "Switch on Zemora POS Online first."}});
    return;
  }

  // A value that does not parse becomes 0. Only the number goes into the service path and the file
  // name, not the request's own text.
  int64_t id = parseInt64(req.param("id")).value_or(0);
  std::filesystem::path folder = backupFolder(ctx);
  // Passed to each remove so that a failed clean-up does not replace the error being reported.
  std::error_code ec;
  try {
    makeBackupFolder(folder);
  } catch (const std::exception& e) {
    answer(res, 500, {{"error", e.what()}});
    return;
  }
  std::string part = (folder / ("online-download-" + std::to_string(id) + ".part")).string();
  std::string name = broughtBackName();
  std::string target = (folder / name).string();
  try {
    OnlineRequest call;
    call.method = "GET";
    call.path = "/v1/online/backups/" + std::to_string(id);
    call.token = token;
    call.answerFile = part;
    call.answerFileLimit = kOnlineDownloadLimit;
    call.timeout = std::chrono::minutes(30);
    onlineCall(online.base, call);
    // Unpacked under a name no listing takes, so that a half-written file
    // never shows as a backup.
    std::string unpacking = tempBackupPath(folder.string());
    try {
      // Capped apart from the download because gzip can expand many times over. The rename follows
      // only a complete unpack.
      gunzipFile(part, unpacking, kOnlineUnpackLimit);
      std::filesystem::rename(unpacking, target);
    } catch (...) {
      std::filesystem::remove(unpacking, ec);
      throw;
    }
    try {
      // Takes the bare name, so the copy must already stand in the backup folder under it.
      // Failures other than a 400 leave it there.
      restoreBackup(ctx, backups, name, *user);
    } catch (const ApiError& e) {
      // A file the restore refused is no backup: do not list it.
      if (e.status == 400) std::filesystem::remove(target, ec);
      throw;
    }
  } catch (const ApiError& e) {
    std::filesystem::remove(part, ec);
    answer(res, e.status, {{"error", e.msg}});
    return;
  } catch (const std::exception& e) {
    std::filesystem::remove(part, ec);
    logLine(std::string("online restore: ") + e.what());
    answer(res, 500, {{"error", e.what()}});
    return;
  }
  std::filesystem::remove(part, ec);
  {
    // The lock was given up meanwhile, so ctx.db is tested again; without a database the audit
    // entry is skipped and the answer is still 200.
    std::shared_lock lock(ctx.mu);
    if (ctx.db) audit(*ctx.db, &*user, "online.restore", 0, "", {{"name", name}});
  }
  answer(res, 200, {{"ok", true}});
}

}  // namespace zemora
