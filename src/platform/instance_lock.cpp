#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/paths.h"

namespace zemora::platform {

std::string runningLockPath() {
  return runtimeDir() + "/ZemoraPOS-Running.lock";
}

int openLockFile(const std::string& path) {
  // Without a runtime folder the file lives in the shared temporary folder,
  // where another account could plant a link to one of the owner's files.
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
}

void holdRunningLock() {
  static int fd = -1;
  if (fd >= 0) return;
  fd = openLockFile(runningLockPath());
  if (fd >= 0) ::flock(fd, LOCK_SH | LOCK_NB);
  // The descriptor stays open (and the lock held) until the process ends.
}

}  // namespace zemora::platform
