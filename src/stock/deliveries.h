// Deliveries: goods that arrived from a supplier, added to stock.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct App;

Reply createDelivery(App& app, Request& req, const User* user);
Reply listDeliveries(App& app, Request& req, const User* user);
Reply getDelivery(App& app, Request& req, const User* user);

}  // namespace zemora
