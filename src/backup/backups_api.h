// The backup routes: list, make now, download, delete, upload and restore.
#pragma once

#include "api/request.h"
#include "api/router.h"
#include "backup/backups.h"

namespace zemora {

Reply listBackups(Context& ctx, Request& req, const User* user);
Reply backupNow(Context& ctx, Backups& backups, Request& req, const User* user);
Reply downloadBackup(Context& ctx, Request& req, const User* user);
Reply deleteBackup(Context& ctx, Request& req, const User* user);
Reply uploadBackup(Context& ctx, Request& req, const User* user);

// Runs without the wrapper: a restore needs the exclusive side of the lock
// the wrapper would hold shared, so this makes the wrapper's checks itself.
void restoreHandler(Context& ctx, Backups& backups, const httplib::Request& http,
                    httplib::Response& res, const Request& req);

}  // namespace zemora
