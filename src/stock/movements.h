// The history of every stock change, newest first.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct App;

Reply listMovements(App& app, Request& req, const User* user);

}  // namespace zemora
