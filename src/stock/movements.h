// The history of every stock change, newest first.
#pragma once

#include "accounts/user.h"
#include "api/request.h"

namespace zemora {

struct App;

Reply listMovements(App& app, Request& req, const User* user);

}  // namespace zemora
