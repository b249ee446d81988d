// The shop's credential for the online service: one line in "online.key" in
// the data folder, private to this computer account. It is never stored in
// the database (so never in a backup or an export) and never logged.
#pragma once

#include <string>

namespace zemora {

inline constexpr const char* kOnlineKeyFile = "online.key";

struct OnlineKey {
  std::string token;   // the credential; empty when there is none
  std::string reason;  // why there is none, for the shop staff
};

// Reads the key file of `dataDir`. A missing or empty file, or one that other
// users of the computer may read, gives no token and the reason.
OnlineKey readOnlineKey(const std::string& dataDir);

}  // namespace zemora
