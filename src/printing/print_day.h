// The day summary on the receipt printer (POST /api/print/day).
#pragma once

#include <string>

#include "api/request.h"

namespace zemora {

// POST /api/print/day
Reply printDay(App& app, Request& req, const User* user);

}  // namespace zemora
