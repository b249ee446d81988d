// What the online service needs to hear after the database was replaced.
#pragma once

#include <string>

#include "backup/backups.h"
#include "online/service.h"
#include "store/db.h"

namespace zemora {

// Called on the restored database with the "online_on" value from before
// the restore, so the computer keeps its own on/off choice.
void onlineAfterRestore(Pool& db, OnlineService& online, const std::string& earlierOnlineOn);

// The online client's part in every restore: onlineAfterRestore with the
// replaced database's "online_on" ("" when none was open).
RestoreHook onlineRestoreHook(OnlineService& online);

}  // namespace zemora
