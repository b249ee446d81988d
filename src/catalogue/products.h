// The product endpoints.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "api/request.h"
#include "store/db.h"

namespace zemora {

Reply listProducts(Context& ctx, Request& req, const User* user);

// Every active pack as the JSON text inside its product's "packs" list,
// largest first, keyed by product id.
std::unordered_map<int64_t, std::string> activePackTexts(Querier& q);
Reply getProduct(Context& ctx, Request& req, const User* user);
Reply createProduct(Context& ctx, Request& req, const User* user);
Reply updateProduct(Context& ctx, Request& req, const User* user);
Reply changePrice(Context& ctx, Request& req, const User* user);

// What GET /api/products/{id} answers: {"product"} for staff, and for an
// admin also "movements", "prices" and "stats". 404 "Product not found".
json productDetail(Querier& q, int64_t id, const User* user);

}  // namespace zemora
