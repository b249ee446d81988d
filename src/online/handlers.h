// The admin endpoints of the online service.
#pragma once

#include "api/router.h"
#include "backup/backups.h"
#include "online/service.h"

namespace zemora {

Reply onlineStatus(Context& ctx, OnlineService& online, Request& req, const User* user);
Reply onlineOn(Context& ctx, OnlineService& online, Request& req, const User* user);
Reply onlineOff(Context& ctx, OnlineService& online, Request& req, const User* user);
Reply onlinePair(Context& ctx, OnlineService& online, Request& req, const User* user);
Reply onlineSignoutAll(Context& ctx, OnlineService& online, Request& req, const User* user);
Reply onlineSyncNow(Context& ctx, OnlineService& online, Request& req, const User* user);
Reply onlineBackupNow(Context& ctx, OnlineService& online, Request& req, const User* user);
Reply onlineBackupList(Context& ctx, OnlineService& online, Request& req, const User* user);

// Brings an online backup back and restores it. Runs without the wrapper:
// the restore needs the exclusive lock the wrapper would block.
void onlineRestoreHandler(Context& ctx, OnlineService& online, Backups& backups,
                          const httplib::Request& http, httplib::Response& res, const Request& req);

}  // namespace zemora
