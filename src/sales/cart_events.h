// The till's reports of lines removed or lowered, or a bill cleared, before
// it became a sale. They go to the audit trail only.
#pragma once

#include "api/request.h"

namespace zemora {

// POST /api/cart-events
Reply cartEvent(Context& ctx, Request& req, const User* user);

}  // namespace zemora
