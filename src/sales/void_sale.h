// Cancelling a completed sale: stock comes back, credit comes off the
// customer's account, and the cash part is booked as a refund to a shift.
#pragma once

#include "api/request.h"
#include "util/nudge_queue.h"

namespace zemora {

// POST /api/sales/{id}/void (admin); wakes the online client through `online`.
Reply voidSale(Context& ctx, NudgeQueue& online, Request& req, const User* user);

}  // namespace zemora
