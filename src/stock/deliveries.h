// Deliveries: goods that arrived from a supplier, added to stock.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct Context;

Reply createDelivery(Context& ctx, Request& req, const User* user);
Reply listDeliveries(Context& ctx, Request& req, const User* user);
Reply getDelivery(Context& ctx, Request& req, const User* user);

}  // namespace zemora
