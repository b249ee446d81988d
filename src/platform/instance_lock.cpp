#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/paths.h"

namespace zemora::platform {

std::string runningLockPath() {
  return runtimeDir() + "/ZemoraPOS-Running.lock";
}

void holdRunningLock() {
  static int fd = -1;
  if (fd >= 0) return;
  fd = ::open(runningLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::flock(fd, LOCK_SH | LOCK_NB);
  // The descriptor stays open (and the lock held) until the process ends.
}

}  // namespace zemora::platform
