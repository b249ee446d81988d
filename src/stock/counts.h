// Stock counts (stocktakes): what is on the shelves against what the system
// expects. At most one count is open at a time; cashiers count blind (no
// expected quantities, costs or values in anything they are answered).
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct App;

Reply listCounts(App& app, Request& req, const User* user);
Reply getCount(App& app, Request& req, const User* user);
Reply startCount(App& app, Request& req, const User* user);
Reply setCounted(App& app, Request& req, const User* user);
Reply finishCount(App& app, Request& req, const User* user);

}  // namespace zemora
