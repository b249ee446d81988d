// Held bills: a cashier parks a bill to serve someone else and takes it up
// later. The server keeps the bill as text only the web client reads.
#pragma once

#include "api/request.h"

namespace zemora {

// GET /api/held: an admin sees every held bill, anyone else their own.
Reply listHeld(Context& ctx, Request& req, const User* user);

// POST /api/held
Reply holdSale(Context& ctx, Request& req, const User* user);

// DELETE /api/held/{id}: an admin deletes any, anyone else only their own.
Reply deleteHeld(Context& ctx, Request& req, const User* user);

}  // namespace zemora
