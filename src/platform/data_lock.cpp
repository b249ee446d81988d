#include "platform/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zemora::platform {

std::string dataLockPath(const std::string& dataDir) {
  return dataDir + "/zemora.lock";
}

bool DataLock::tryTake(std::string* error) {
  if (fd_ >= 0) return true;
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = path_ + ": " + std::strerror(errno);
    return false;
  }
  // flock belongs to the open file, so the lock holds against another copy
  // and against a second DataLock in this process alike.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (error) *error = err == EWOULDBLOCK ? "" : path_ + ": " + std::strerror(err);
    return false;
  }
  fd_ = fd;
  return true;
}

void DataLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the file lets the lock go
  fd_ = -1;
}

}  // namespace zemora::platform
