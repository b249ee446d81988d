/*
 * Answers the requests to list, make, download, delete, upload and restore backups. Names from a
 * request's path pass through namedBackup before they touch the disk, and changes are written to
 * the audit log once they have succeeded. Apart from restoreHandler, the handlers take no database
 * lock themselves, and those that use ctx.db expect it to be open. restoreHandler gets the raw
 * HTTP request and does its own access checks, because it must let go of the shared lock before
 * the restore begins.
 */
#include "backup/backups_api.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <shared_mutex>

#include "accounts/session.h"
#include "api/file_answer.h"
#include "api/helpers.h"
#include "backup/backup_files.h"
#include "backup/backups.h"
#include "backup/last_backup.h"
#include "backup/restore.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/error.h"
#include "util/log.h"

namespace zemora {

namespace fs = std::filesystem;

namespace {

// SQLite's smallest page is 512 bytes, so a shorter file cannot hold a database.
constexpr size_t kSmallestDatabase = 512;
constexpr char kSqliteMagic[] = "SQLite format 3";  // and its zero byte: 16 bytes

// The file of a backup named in the path; 400 for a name that is not a
// backup's (which keeps separators and ".." out), 404 when it is missing.
std::string namedBackup(Context& ctx, const Request& req) {
  std::string name = req.param("name");
  if (!isBackupName(name)) throw ApiError(400, "invalid backup name");
  std::string path = (fs::path(backupFolder(ctx)) / name).string();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw ApiError(404, "Backup not found");
  return path;
}

// Gives the file's time as local time text. On failure it returns an empty string with `ec` set,
// and the caller leaves the file out.
std::string modifiedAt(const fs::directory_entry& e, std::error_code& ec) {
  auto t = e.last_write_time(ec);
  if (ec) return "";
  auto sys = std::chrono::file_clock::to_sys(t);
  return localTimeStr(std::chrono::time_point_cast<Clock::duration>(sys));
}

void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  // Repeats after partial writes and interrupted calls. An empty string writes nothing and
  // succeeds.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::string("write the upload: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

void plainAnswer(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

Reply listBackups(Context& ctx, Request&, const User*) {
  std::string folder = backupFolder(ctx);
  json list = json::array();
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // A missing folder just means no backup has been made yet and gives an empty list; other errors
  // are reported.
  if (ec && ec != std::errc::no_such_file_or_directory)
    throw std::runtime_error("read " + folder + ": " + ec.message());
  if (!ec) {
    for (; it != end; it.increment(ec)) {
      if (ec) throw std::runtime_error("read " + folder + ": " + ec.message());
      std::string name = it->path().filename().string();
      if (!isBackupName(name)) continue;
      // Kept apart from `ec`, so a file that vanishes during the listing is skipped and does not
      // end it.
      std::error_code info;
      if (!it->is_regular_file(info)) continue;
      auto size = it->file_size(info);
      if (info) continue;
      std::string at = modifiedAt(*it, info);
      if (info) continue;
      list.push_back(json{{"name", name}, {"size", static_cast<int64_t>(size)}, {"at", at}});
    }
  }
  std::sort(list.begin(), list.end(), [](const json& a, const json& b) {
    // The arguments are swapped to put the newest first. Negating madeBefore instead would call
    // equal names ordered both ways, which std::sort does not allow.
    return madeBefore(b["name"].get<std::string>(), a["name"].get<std::string>());
  });
  return json{{"backups", list},
              {"folder", folder},
              {"extra_folder", setting(*ctx.db, "backup_dir")},
              {"data_folder", ctx.dataDir}};
}

Reply backupNow(Context& ctx, Backups& backups, Request&, const User* user) {
  std::string name = createBackup(ctx, backups, "manual");
  audit(*ctx.db, user, "backup.create", 0, "backup", {{"name", name}});
  return json{{"name", name}};
}

Reply downloadBackup(Context& ctx, Request& req, const User*) {
  std::string path = namedBackup(ctx, req);
  // The file can disappear after namedBackup found it, hence the second 404. The download header
  // is set only after success, so an error answer does not carry it.
  if (!sendFile(req.res, path, "application/octet-stream")) throw ApiError(404, "Backup not found");
  req.res.set_header("Content-Disposition", "attachment; filename=\"" + req.param("name") + "\"");
  return Reply::written();
}

Reply deleteBackup(Context& ctx, Request& req, const User* user) {
  std::string path = namedBackup(ctx, req);
  std::error_code ec;
  if (!fs::remove(path, ec)) {
    // remove gives false both for an error and for a file already gone; only `ec` tells them
    // apart. The second case happens when another request deleted it first.
    if (ec) throw std::runtime_error("delete " + path + ": " + ec.message());
    throw ApiError(404, "Backup not found");
  }
  audit(*ctx.db, user, "backup.delete", 0, "backup", {{"name", req.param("name")}});
  return Reply();
}

Reply uploadBackup(Context& ctx, Request& req, const User* user) {
  const std::string& body = req.body();
  // The size test comes first, so memcmp has its 16 bytes to read even when the body is empty.
  if (body.size() < kSmallestDatabase || std::memcmp(body.data(), kSqliteMagic, 16) != 0)
    throw ApiError(400, "That file is not a Zemora POS backup.");
  std::string folder = backupFolder(ctx);
  makeBackupFolder(folder);

  // Written and checked under a name no listing or restore takes, and only
  // then given a backup's name: a refused file leaves nothing behind.
  std::string tmp = tempBackupPath(folder);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("create " + tmp + ": " + std::strerror(errno));
  std::string name;
  try {
    try {
      writeAll(fd, body);
      // Flushed and closed before the check opens the file by its path, so the check sees the
      // complete upload.
      if (::fsync(fd) != 0) throw std::runtime_error(std::string("flush: ") + std::strerror(errno));
    } catch (...) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    try {
      openDBReadCheck(tmp);
    } catch (const ApiError&) {
      // Passed on unchanged to keep its own status and message; other exceptions become a 400,
      // since the uploaded file is what could not be opened.
      throw;
    } catch (const std::exception& e) {
      throw ApiError(400, std::string("That file could not be opened as a backup: ") + e.what());
    }
    // The `making` lock is not taken here: placeBackup does not overwrite, so an upload and a
    // running backup cannot take the same name. Nothing is pruned either; that waits for the next
    // createBackup.
    name = placeBackup(tmp, folder, backupStem("imported"));
  } catch (...) {
    // Removes the companions too, as opening a database can create them beside it.
    removeDatabaseFiles(tmp);
    throw;
  }
  audit(*ctx.db, user, "backup.upload", 0, "backup",
        {{"name", name}, {"size", static_cast<int64_t>(body.size())}});
  return json{{"name", name}};
}

void restoreHandler(Context& ctx, Backups& backups, const httplib::Request& http,
                    httplib::Response& res, const Request& req) {
  // Browsers let a page from another origin send a custom header only after a preflight request is
  // granted, so requiring X-Zemora keeps plain cross-site forms out.
  if (!allowedHost(http.get_header_value("Host")) || http.get_header_value("X-Zemora") != "1") {
    plainAnswer(res, 403, "forbidden");
    return;
  }
  // Held by value outside the block, so it outlives the lock. The block ends the shared lock
  // before restoreBackup, whose exclusive lock could not be had while this thread still held the
  // shared one.
  std::optional<User> user;
  {
    std::shared_lock lock(ctx.mu);
    // No database is open, so the session cannot be looked up; 503 tells the client to try again.
    if (!ctx.db) {
      writeJSON(res, 503, {{"error", "The database is restarting. Try again in a moment."}});
      return;
    }
    try {
      user = sessionUser(*ctx.db, req);
    } catch (const std::exception& e) {
      // A failed lookup leaves `user` empty, so the request is refused below as if nobody were
      // signed in.
      logLine(std::string("session lookup: ") + e.what());
    }
  }
  if (!user || !user->IsAdmin()) {
    writeJSON(res, 403, {{"error", "Only an admin can restore a backup."}});
    return;
  }
  try {
    // The body is parsed only after the admin check. An ApiError from parsing or restoring keeps
    // its own status; other exceptions are logged and answered with 500.
    std::string name = jsonStr(readJSON(req), "name");
    restoreBackup(ctx, backups, name, *user);
  } catch (const ApiError& e) {
    writeJSON(res, e.status, {{"error", e.msg}});
    return;
  } catch (const std::exception& e) {
    logLine(std::string("restore: ") + e.what());
    writeJSON(res, 500, {{"error", e.what()}});
    return;
  }
  writeJSON(res, 200, {{"ok", true}});
}

}  // namespace zemora
