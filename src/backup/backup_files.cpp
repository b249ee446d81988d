#include "backup/backup_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/app.h"
#include "platform/private_files.h"
#include "store/clock.h"
#include "util/text.h"

namespace zemora {

namespace fs = std::filesystem;

std::string backupFolder(const App& app) {
  return (fs::path(app.dataDir) / "backups").string();
}

void makeBackupFolder(const std::string& folder) {
  std::error_code ec;
  platform::makePrivateDir(folder, ec);
  if (ec) throw std::runtime_error("create " + folder + ": " + ec.message());
}

std::string backupStem(const std::string& reason) {
  std::string now = nowStr();  // YYYY-MM-DD HH:MM:SS
  std::string stamp = now.substr(0, 4) + now.substr(5, 2) + now.substr(8, 2) + "-" +
                      now.substr(11, 2) + now.substr(14, 2) + now.substr(17, 2);
  return "zemora-" + stamp + "-" + reason;
}

std::string placeBackup(const std::string& tmp, const std::string& folder,
                        const std::string& stem) {
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? stem + ".db" : strf("%s-%d.db", stem.c_str(), n);
    std::string target = (fs::path(folder) / name).string();
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return name;
    if (errno != EEXIST) throw std::runtime_error("rename " + tmp + ": " + std::strerror(errno));
  }
  throw std::runtime_error("no free backup name for " + stem);
}

std::string tempBackupPath(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  std::string name = strf(".writing-%d-%u.tmp", static_cast<int>(::getpid()), counter++);
  return (fs::path(folder) / name).string();
}

void removeDatabaseFiles(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
}

void syncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0) throw std::runtime_error("flush " + path + ": " + std::strerror(err));
}

}  // namespace zemora
