// The admin endpoints of the online service.
#pragma once

#include "api/router.h"

namespace zemora {

Reply onlineStatus(App& app, Request& req, const User* user);
Reply onlineOn(App& app, Request& req, const User* user);
Reply onlineOff(App& app, Request& req, const User* user);
Reply onlinePair(App& app, Request& req, const User* user);
Reply onlineSignoutAll(App& app, Request& req, const User* user);
Reply onlineSyncNow(App& app, Request& req, const User* user);
Reply onlineBackupNow(App& app, Request& req, const User* user);
Reply onlineBackupList(App& app, Request& req, const User* user);

// Brings an online backup back and restores it. Runs without the wrapper:
// the restore needs the exclusive lock the wrapper would block.
void onlineRestoreHandler(App& app, const httplib::Request& http, httplib::Response& res,
                          const Request& req);

}  // namespace zemora
