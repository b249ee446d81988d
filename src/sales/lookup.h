// Finding sales: the list of a period with filters, and one sale with its
// lines and receipt. Users who are not admins see only their own sales and
// never a cost.
#pragma once

#include <cstdint>

#include "api/request.h"

namespace zemora {

// GET /api/sales
Reply listSales(Context& ctx, Request& req, const User* user);

// GET /api/sales/{id}
Reply getSale(Context& ctx, Request& req, const User* user);

// The answer of GET /api/sales/{id} for sale `id` as `user` may see it.
Reply saleView(Context& ctx, Request& req, const User* user, int64_t id);

}  // namespace zemora
