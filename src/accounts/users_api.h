// The staff list: admins add, edit, switch off and reset accounts. The shop
// always keeps at least one active admin.
#pragma once

#include "api/request.h"

namespace zemora {

Reply listUsers(Context& ctx, Request& req, const User* user);
Reply createUser(Context& ctx, Request& req, const User* user);
Reply updateUser(Context& ctx, Request& req, const User* user);

}  // namespace zemora
