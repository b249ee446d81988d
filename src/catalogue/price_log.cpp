/*
 * Writes each price change through the caller's transaction as a price_changes row and as an audit
 * entry with the same figures.
 */
#include "catalogue/price_log.h"

#include "store/audit.h"
#include "store/clock.h"

namespace zemora {

void logPriceChange(Tx& tx, const User* user, int64_t productId, const std::string& name,
                    int64_t oldSell, int64_t newSell, int64_t oldCost, int64_t newCost,
                    const std::string& reason) {
  // Converted once, so the row and the audit details carry the same value, null included.
  json why = nullStr(reason);
  // Without a user the row is still written, with user_id NULL.
  tx.insert(
      "INSERT INTO price_changes(product_id, at, user_id, old_sell, new_sell, old_cost, "
      "new_cost, reason) VALUES(?,?,?,?,?,?,?,?)",
      {productId, nowStr(), user ? json(user->id) : json(nullptr), oldSell, newSell, oldCost,
       newCost, why});
  audit(tx, user, "product.price", productId, "product",
        {{"name", name},
         {"old_sell", oldSell},
         {"new_sell", newSell},
         {"old_cost", oldCost},
         {"new_cost", newCost},
         {"reason", why}});
}

}  // namespace zemora
