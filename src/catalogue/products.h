// The product endpoints.
#pragma once

#include <cstdint>
#include <string>

#include "api/request.h"
#include "catalogue/name_order.h"
#include "store/db.h"

namespace zemora {

Reply listProducts(Context& ctx, Request& req, const User* user);

// Every active pack as the JSON text inside its product's "packs" list,
// largest first, by product id.
PackTexts activePackTexts(Querier& q);
Reply getProduct(Context& ctx, Request& req, const User* user);
Reply createProduct(Context& ctx, Request& req, const User* user);
Reply updateProduct(Context& ctx, Request& req, const User* user);
Reply changePrice(Context& ctx, Request& req, const User* user);

// What GET /api/products/{id} answers: {"product"} for staff, and for an
// admin also "movements", "prices" and "stats". 404 "Product not found".
json productDetail(Querier& q, int64_t id, const User* user);

}  // namespace zemora
