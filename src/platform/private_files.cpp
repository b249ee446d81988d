/*
 * Creates folders and files with owner-only modes, leaving the reason for a failure in ec or
 * errno.
 */
#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace zemora::platform {

void makePrivateDir(const std::string& path, std::error_code& ec) {
  namespace fs = std::filesystem;
  ec.clear();
  fs::path dir = fs::path(path).lexically_normal();
  // Otherwise the parent of "a/b/" would be "a/b" itself, and create_directories would make it
  // with the usual mode.
  if (!dir.has_filename()) dir = dir.parent_path();  // "a/b/" names "a/b"
  fs::path parent = dir.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) return;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    ec.assign(errno, std::generic_category());
    return;
  }
  if (!fs::is_directory(dir, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
}

int createPrivateFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // The mode given to open counts only for a new file; this narrows an existing one.
  if (::fchmod(fd, 0600) != 0) {
    int err = errno;
    ::close(fd);
    // close may overwrite errno.
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace zemora::platform
