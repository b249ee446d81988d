// Shift endpoints: open, show, list and close (the cash-up).
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct App;

Reply currentShift(App& app, Request& req, const User* user);
Reply openShift(App& app, Request& req, const User* user);
Reply closeShift(App& app, Request& req, const User* user);
Reply listShifts(App& app, Request& req, const User* user);
Reply getShift(App& app, Request& req, const User* user);

}  // namespace zemora
