/*
 * Names backup files and carries them from being written to being in place. A writer takes a
 * hidden name from tempBackupPath, fills and flushes that file, then has placeBackup rename it, so
 * a half-written file does not carry a backup's name. removeLeftovers clears what an interruption
 * left; it has to run before this process writes a backup, because files with its own process
 * number count as stale.
 */
#include "backup/backup_files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <vector>

#include "backup/last_backup.h"
#include "platform/private_files.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/log.h"
#include "util/text.h"

namespace zemora {

namespace fs = std::filesystem;

std::string backupFolder(const Context& ctx) {
  return (fs::path(ctx.dataDir) / "backups").string();
}

void makeBackupFolder(const std::string& folder) {
  std::error_code ec;
  platform::makePrivateDir(folder, ec);
  if (ec) throw std::runtime_error("create " + folder + ": " + ec.message());
}

std::string backupStem(const std::string& reason) {
  std::string now = nowStr();  // YYYY-MM-DD HH:MM:SS
  // Cuts the separators out by position: 14:07:09 at offset 11 becomes 140709.
  std::string stamp = now.substr(0, 4) + now.substr(5, 2) + now.substr(8, 2) + "-" +
                      now.substr(11, 2) + now.substr(14, 2) + now.substr(17, 2);
  return "zemora-" + stamp + "-" + reason;
}

// `tmp` must be on the same filesystem as `folder`, since a rename cannot cross filesystems. On a
// throw `tmp` is still there and the caller removes it.
std::string placeBackup(const std::string& tmp, const std::string& folder,
                        const std::string& stem) {
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? stem + ".db" : strf("%s-%d.db", stem.c_str(), n);
    std::string target = (fs::path(folder) / name).string();
    // RENAME_NOREPLACE makes the test for a free name and the move one step, so two writers with
    // the same stem cannot overwrite each other: the second gets EEXIST and goes on to "-2".
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return name;
    if (errno != EEXIST) throw std::runtime_error("rename " + tmp + ": " + std::strerror(errno));
  }
  throw std::runtime_error("no free backup name for " + stem);
}

std::string tempBackupPath(const std::string& folder) {
  // The process number separates programs and the counter separates writers within this one; it is
  // atomic because an upload and a backup may ask at the same time.
  static std::atomic<unsigned> counter{0};
  std::string name = strf(".writing-%d-%u.tmp", static_cast<int>(::getpid()), counter++);
  return (fs::path(folder) / name).string();
}

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ".writing-<pid>-<n>.tmp" and its companions, of a process that has ended
// (or whose number this one now has: it has written nothing yet).
bool staleWriting(const std::string& name) {
  // At most nine digits, so the number fits pid_t: 999999999 is below 2^31.
  static const std::regex rule(R"(^\.writing-([0-9]{1,9})-[0-9]{1,10}\.tmp(-journal|-wal|-shm)?$)");
  std::smatch m;
  if (!std::regex_match(name, m, rule)) return false;
  pid_t pid = static_cast<pid_t>(std::stol(m[1].str()));
  if (pid == ::getpid()) return true;
  // Signal 0 only asks whether the process exists. ESRCH means it is gone; another error, such as
  // EPERM, means it still runs and keeps its file. Zero is ruled out because kill would take it
  // for the whole process group.
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool leftover(const std::string& name, bool backupFolder) {
  // copyFile writes to the target name plus ".tmp", so this form can turn up in the extra folder
  // too; the rules below apply to the program's own backup folder only.
  if (endsWith(name, ".tmp") && isBackupName(name.substr(0, name.size() - 4))) return true;
  if (!backupFolder) return false;
  if (endsWith(name, ".gz") && isBackupName(name.substr(0, name.size() - 3))) return true;
  static const std::regex part(R"(^online-download-[0-9]{1,20}\.part$)");
  return std::regex_match(name, part) || staleWriting(name);
}

void sweep(const std::string& folder, bool backupFolder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return;
  // Paths are gathered first and deleted afterwards, so the folder does not change while it is
  // being read.
  std::vector<fs::path> gone;
  for (; it != end; it.increment(ec)) {
    if (ec) return;
    std::string name = it->path().filename().string();
    if (name.size() <= 160 && leftover(name, backupFolder) && it->is_regular_file(ec))
      gone.push_back(it->path());
  }
  for (const fs::path& p : gone) {
    if (fs::remove(p, ec)) logLine("removed the leftover " + p.string());
  }
}

}  // namespace

void removeLeftovers(const std::string& dataDir, const std::string& extraFolder) {
  std::error_code ec;
  fs::path unfinished = fs::path(dataDir) / "zemora.db.tmp";
  // symlink_status looks at the entry itself, so a symbolic link of this name is left alone.
  if (fs::is_regular_file(fs::symlink_status(unfinished, ec)) && fs::remove(unfinished, ec))
    logLine("removed the leftover " + unfinished.string());
  sweep((fs::path(dataDir) / "backups").string(), true);
  if (!extraFolder.empty()) sweep(extraFolder, false);
}

void removeDatabaseFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

void syncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
  int rc = ::fsync(fd);
  // Kept before close, which may change errno.
  int err = errno;
  ::close(fd);
  if (rc != 0) throw std::runtime_error("flush " + path + ": " + std::strerror(err));
}

}  // namespace zemora
