// The day summary on the receipt printer (POST /api/print/day).
#pragma once

#include <string>

#include "api/request.h"
#include "printing/logo_cache.h"

namespace zemora {

// POST /api/print/day
Reply printDay(Context& ctx, LogoCache& logos, Request& req, const User* user);

}  // namespace zemora
