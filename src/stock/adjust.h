// Stock changed by hand, with a reason.
#pragma once

#include "accounts/user.h"
#include "api/request.h"

namespace zemora {

struct App;

Reply adjustStock(App& app, Request& req, const User* user);

}  // namespace zemora
