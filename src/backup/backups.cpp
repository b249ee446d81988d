/*
 * Makes database copies and limits how many are kept. createBackup holds the `making` lock from
 * start to end: SQLite writes into a temporary file, which is flushed, renamed to its backup name,
 * copied to the extra folder if one is set, and followed by pruning of both folders. The caller
 * must keep ctx.db from being replaced meanwhile, as scheduledBackup does with the shared lock.
 * File copies also go through a temporary name and a rename, so a reader finds either the old
 * target or the complete new one.
 */
#include "backup/backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "backup/backup_files.h"
#include "backup/last_backup.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/log.h"
#include "util/text.h"

namespace zemora {

namespace fs = std::filesystem;

namespace {

constexpr int kLeastKept = 5;

int keepCount(Pool& db) {
  // Clamped as 64-bit before the cast, so a huge setting cannot wrap: 2 gives 5, and 500000 gives
  // 100000.
  return static_cast<int>(std::clamp<int64_t>(settingInt(db, "backup_keep"), kLeastKept, 100000));
}

// The extra folder: a failure there is logged and never fails the backup.
void copyToExtra(const std::string& extra, const std::string& file, const std::string& name,
                 int keep) {
  std::error_code ec;
  fs::create_directories(extra, ec);
  if (ec || !fs::is_directory(extra)) {
    // The path may exist as something other than a folder without an error being set; this gives
    // the log line a reason.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    logLine(strf("backup folder %s: %s", extra.c_str(), ec.message().c_str()));
    return;
  }
  try {
    copyFile(file, (fs::path(extra) / name).string());
  } catch (const std::exception& e) {
    logLine(strf("copy backup to %s: %s", extra.c_str(), e.what()));
    // Without a new copy nothing is pruned, so the older copies there stay.
    return;
  }
  pruneBackups(extra, keep);
}

}  // namespace

std::string createBackup(Context& ctx, Backups& backups, const std::string& reason,
                         const std::string& spare) {
  std::lock_guard lock(backups.making);
  if (!ctx.db) throw std::runtime_error("no database is open");
  std::string folder = backupFolder(ctx);
  makeBackupFolder(folder);
  std::string stem = backupStem(reason);

  // SQLite writes the copy; it must start empty, and made private here
  // because SQLite would give a new file the usual mode.
  std::string tmp = tempBackupPath(folder);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(strf("backup failed: %s", std::strerror(errno)));
  ::close(fd);
  std::string name;
  try {
    ctx.db->exec("VACUUM INTO ?", {tmp});
    // Flushed before the rename, so that after a power cut the backup's name does not stand for
    // data that never reached the disk.
    syncFile(tmp);
    name = placeBackup(tmp, folder, stem);
  } catch (const std::exception& e) {
    removeDatabaseFiles(tmp);
    throw std::runtime_error(std::string("backup failed: ") + e.what());
  }

  // The backup is in place from here on, outside the try block, so the clean-up above no longer
  // applies to it.
  int keep = keepCount(*ctx.db);
  std::string extra = trim(setting(*ctx.db, "backup_dir"));
  if (!extra.empty()) copyToExtra(extra, (fs::path(folder) / name).string(), name, keep);
  // `spare` guards this folder only; the extra folder is pruned without it.
  pruneBackups(folder, keep, spare);
  return name;
}

void pruneBackups(const std::string& folder, int keep, const std::string& spare) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return;
  std::vector<std::string> names;
  for (; it != end; it.increment(ec)) {
    if (ec) return;
    std::string name = it->path().filename().string();
    // Skipped names are not counted either, so they take no place from the ordinary backups.
    if (isBackupName(name) && name.find("before-restore") == std::string::npos && name != spare)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(), madeBefore);
  size_t limit = static_cast<size_t>(std::max(keep, kLeastKept));
  // Oldest come first. With 8 names and a limit of 5, indexes 0 to 2 are deleted. Adding to i
  // instead of subtracting from the size avoids unsigned wrap-around when there are fewer names
  // than the limit.
  for (size_t i = 0; i + limit < names.size(); ++i) fs::remove(fs::path(folder) / names[i], ec);
}

namespace {

// `mode` < 0: the source's permission bits.
void copyWithMode(const std::string& from, const std::string& to, int mode) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw std::runtime_error("open " + from + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    int err = errno;
    ::close(in);
    throw std::runtime_error("read " + from + ": " + std::strerror(err));
  }
  mode_t bits = mode < 0 ? (st.st_mode & 0777) : static_cast<mode_t>(mode);
  std::string tmp = to + ".tmp";
  // The umask can narrow these bits, and a file left from before keeps its old ones, so fchmod
  // sets them again on the open file.
  int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, bits);
  if (out < 0) {
    int err = errno;
    ::close(in);
    throw std::runtime_error("create " + tmp + ": " + std::strerror(err));
  }
  ::fchmod(out, bits);
  auto fail = [&](const std::string& what) {
    // Read first, because close and unlink may overwrite errno.
    int err = errno;
    if (in >= 0) ::close(in);
    ::close(out);
    ::unlink(tmp.c_str());
    throw std::runtime_error(what + ": " + std::strerror(err));
  };
  std::vector<char> buf(1 << 20);
  while (true) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("read " + from);
    if (n == 0) break;
    // write may take only part of the buffer: if 600000 of 1048576 bytes go out, the next turn
    // sends the remaining 448576.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      // Zero counts as a failure too, or the loop could spin without progress.
      if (w <= 0) fail("write " + tmp);
      done += w;
    }
  }
  ::close(in);
  in = -1;
  if (::fsync(out) != 0) fail("flush " + tmp);
  // Handled without fail(), which would close the descriptor a second time.
  if (::close(out) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw std::runtime_error("close " + tmp + ": " + std::strerror(err));
  }
  if (::rename(tmp.c_str(), to.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw std::runtime_error("rename " + tmp + ": " + std::strerror(err));
  }
}

}  // namespace

// The copy keeps the source's permission bits: a private backup stays
// private, a program stays runnable.
void copyFile(const std::string& from, const std::string& to) {
  copyWithMode(from, to, -1);
}

void copyFilePrivately(const std::string& from, const std::string& to) {
  copyWithMode(from, to, 0600);
}

}  // namespace zemora
