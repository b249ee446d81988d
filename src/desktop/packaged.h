// A copy installed by the system's package manager. The package puts a
// marker file beside the executable (in /usr/lib/zemora-pos/); the data
// folder and a restore never reach that folder. Such a copy leaves installing
// and updating to the package manager.
#pragma once

#include <string>

namespace zemora {

inline constexpr const char* kPackagedMarkerName = "packaged.txt";

// Whether the executable at `exePath` (links resolved) came from the package.
bool isPackagedExe(const std::string& exePath);

}  // namespace zemora
