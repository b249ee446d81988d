// Where the online service lives: a constant of the build, overridden by the
// environment variable ZEMORA_ONLINE_URL (tests, or a technician pointing a
// copy at another service).
#pragma once

#include <string>

namespace zemora {

// The service's base address without a trailing "/", or "" when this build
// has none or the one given is not acceptable (logged).
std::string onlineBaseAddress();

// True for an address the credential may be sent to: "https://" anywhere,
// or "http://" to the loopback only.
bool acceptableOnlineBase(const std::string& base);

}  // namespace zemora
