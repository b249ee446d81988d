// The admin's update endpoints.
#pragma once

#include "api/request.h"
#include "update/updater.h"

namespace zemora {

// POST /api/update/check
Reply checkUpdateNow(Context& ctx, Updater& u, Request& req, const User* user);
// POST /api/update/download
Reply downloadUpdateNow(Context& ctx, Updater& u, Request& req, const User* user);
// POST /api/update/restart
Reply restartForUpdate(Context& ctx, Updater& u, Request& req, const User* user);

}  // namespace zemora
