// Whether a copy of the program already runs on this computer.
#pragma once

#include <string>

namespace zemora {

// True when a copy of this program answers GET /api/ping at `address`
// ("127.0.0.1:PORT") within 2 seconds.
bool alreadyRunning(const std::string& address);

}  // namespace zemora
