// The admin's update endpoints.
#pragma once

#include "api/request.h"

namespace zemora {

// POST /api/update/check
Reply checkUpdateNow(App& app, Request& req, const User* user);
// POST /api/update/download
Reply downloadUpdateNow(App& app, Request& req, const User* user);
// POST /api/update/restart
Reply restartForUpdate(App& app, Request& req, const User* user);

}  // namespace zemora
