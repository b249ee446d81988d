// Splitting: a product sold so far as one whole item becomes a product
// counted in pieces, with the whole item as its pack.
#pragma once

#include "api/request.h"

namespace zemora {

// POST /api/products/{id}/split; answers what GET /api/products/{id} answers
// afterwards.
Reply splitProduct(Context& ctx, Request& req, const User* user);

}  // namespace zemora
