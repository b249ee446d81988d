// Cancelling a completed sale: stock comes back, credit comes off the
// customer's account, and the cash part is booked as a refund to a shift.
#pragma once

#include "api/request.h"

namespace zemora {

// POST /api/sales/{id}/void (admin)
Reply voidSale(App& app, Request& req, const User* user);

}  // namespace zemora
