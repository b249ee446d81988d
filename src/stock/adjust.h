// Stock changed by hand, with a reason.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct App;

Reply adjustStock(App& app, Request& req, const User* user);

}  // namespace zemora
