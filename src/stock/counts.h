// Stock counts (stocktakes): what is on the shelves against what the system
// expects. At most one count is open at a time; cashiers count blind (no
// expected quantities, costs or values in anything they are answered).
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct Context;

Reply listCounts(Context& ctx, Request& req, const User* user);
Reply getCount(Context& ctx, Request& req, const User* user);
Reply startCount(Context& ctx, Request& req, const User* user);
Reply setCounted(Context& ctx, Request& req, const User* user);
Reply finishCount(Context& ctx, Request& req, const User* user);

}  // namespace zemora
