// The price history: every change of a product's selling or cost price.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"
#include "store/user.h"

namespace zemora {

// Appends one price change and its "product.price" audit entry in the
// caller's transaction. A blank reason is stored as NULL.
void logPriceChange(Tx& tx, const User* user, int64_t productId, const std::string& name,
                    int64_t oldSell, int64_t newSell, int64_t oldCost, int64_t newCost,
                    const std::string& reason);

}  // namespace zemora
