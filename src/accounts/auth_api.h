// Setup, sign-in and sign-out, and what a signed-in user asks about itself.
#pragma once

#include "api/request.h"

namespace zemora {

Reply apiStatus(App& app, Request& req, const User* user);
Reply apiSetup(App& app, Request& req, const User* user);
Reply apiLogin(App& app, Request& req, const User* user);
Reply apiLogout(App& app, Request& req, const User* user);
Reply apiMe(App& app, Request& req, const User* user);
Reply changeOwnPassword(App& app, Request& req, const User* user);

}  // namespace zemora
