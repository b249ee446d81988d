// Setup, sign-in and sign-out, and what a signed-in user asks about itself.
#pragma once

#include "accounts/limiter.h"
#include "api/request.h"
#include "update/updater.h"

namespace zemora {

Reply apiStatus(Context& ctx, Request& req, const User* user);
Reply apiSetup(Context& ctx, Request& req, const User* user);
Reply apiLogin(Context& ctx, LoginLimiter& limiter, Request& req, const User* user);
Reply apiLogout(Context& ctx, Request& req, const User* user);
// The update on offer is shown to admins.
Reply apiMe(Context& ctx, Updater& updater, Request& req, const User* user);
Reply changeOwnPassword(Context& ctx, LoginLimiter& limiter, Request& req, const User* user);

}  // namespace zemora
