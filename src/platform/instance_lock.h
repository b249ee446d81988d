// A lock file that tells other software a copy of the program is running.
// The program never tests it itself; several copies may hold it at once.
#pragma once

#include <string>

namespace zemora::platform {

// Creates (if needed) and holds "<runtime dir>/ZemoraPOS-Running.lock" with a
// shared lock for the life of the process. Failures are ignored.
void holdRunningLock();

// The path of that lock file.
std::string runningLockPath();

// Opens (creating if needed) the lock file at `path` for holding; a symbolic
// link there is refused rather than followed. Returns the descriptor, or -1.
int openLockFile(const std::string& path);

}  // namespace zemora::platform
