// GET /api/till/products: the products for sale as the till searches them.
#pragma once

#include "api/request.h"

namespace zemora {

Reply tillProducts(Context& ctx, Request& req, const User* user);

}  // namespace zemora
