// The shop's copy kept on the online service: sending one, and listing them.
#pragma once

#include <cstdint>
#include <string>

#include "backup/backups.h"
#include "online/service.h"
#include "store/db.h"

namespace zemora {

struct Context;

// Caps on a copy brought back: what arrives, and what it unpacks to.
inline constexpr uint64_t kOnlineDownloadLimit = 1ull << 30;  // 1 GiB
inline constexpr uint64_t kOnlineUnpackLimit = 4ull << 30;    // 4 GiB

// Makes a local "online" backup, blanks the online state in it and sends it
// gzipped, unless its hash matches the last copy sent and `forced` is false.
// Does nothing before set-up or without a database. Throws on failure
// (stored as "online_backup_error").
void onlineBackup(Context& ctx, OnlineService& online, Backups& backups, const std::string& token,
                  bool forced);

// Blanks the online state keys in a backup copy and compacts it.
void tidyBackupCopy(const std::string& path);

// "2024-03-05T14:07:09Z" (or with an offset) as local "YYYY-MM-DD HH:MM:SS";
// "" when it does not read.
std::string rfc3339ToLocal(const std::string& text);

}  // namespace zemora
