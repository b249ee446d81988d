// Shift endpoints: open, show, list and close (the cash-up).
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct Context;

Reply currentShift(Context& ctx, Request& req, const User* user);
Reply openShift(Context& ctx, Request& req, const User* user);
Reply closeShift(Context& ctx, Request& req, const User* user);
Reply listShifts(Context& ctx, Request& req, const User* user);
Reply getShift(Context& ctx, Request& req, const User* user);

}  // namespace zemora
