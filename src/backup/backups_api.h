// The backup routes: list, make now, download, delete, upload and restore.
#pragma once

#include "api/request.h"
#include "api/router.h"

namespace zemora {

Reply listBackups(App& app, Request& req, const User* user);
Reply backupNow(App& app, Request& req, const User* user);
Reply downloadBackup(App& app, Request& req, const User* user);
Reply deleteBackup(App& app, Request& req, const User* user);
Reply uploadBackup(App& app, Request& req, const User* user);

// Runs without the wrapper: a restore needs the exclusive side of the lock
// the wrapper would hold shared, so this makes the wrapper's checks itself.
void restoreHandler(App& app, const httplib::Request& http, httplib::Response& res,
                    const Request& req);

}  // namespace zemora
