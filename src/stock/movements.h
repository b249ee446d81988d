// The history of every stock change, newest first.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct Context;

Reply listMovements(Context& ctx, Request& req, const User* user);

}  // namespace zemora
