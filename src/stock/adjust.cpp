/*
 * Applies a stock change entered by hand. The request is read and checked before the transaction
 * opens; inside it the product's current cost and stock are read, the movement goes through
 * moveStock and an audit entry is written. A throw at any of these steps undoes the whole change.
 */
#include "stock/adjust.h"

#include "api/helpers.h"
#include "catalogue/stock_move.h"
#include "stock/limits.h"
#include "stock/reasons.h"
#include "store/audit.h"
#include "store/context.h"
#include "util/error.h"
#include "util/money.h"
#include "util/text.h"

namespace zemora {

// The sign is the client's choice, and the stock may go below zero: an
// adjustment records what is on the shelf, whatever the rules for selling.
Reply adjustStock(Context& ctx, Request& req, const User* user) {
  json body = readJSON(req);
  int64_t productId = jsonInt(body, "product_id");
  int64_t qty = jsonInt(body, "qty");
  std::string reasonKey = jsonStr(body, "reason");
  std::string noteSent = jsonStr(body, "note");

  const AdjustReason* reason = findAdjustReason(reasonKey);
  if (!reason) throw ApiError(400, "Choose a reason for the change.");
  if (qty == 0) throw ApiError(400, "Enter how many to add or remove.");
  stock::boundQty(qty);
  std::string extra = trim(noteSent);
  stock::boundText(extra, stock::kMaxNote, "The note is too long.");
  // The movement carries the reason's label, plus the trimmed text if there is any; the audit
  // entry keeps the note as it was sent.
  std::string note = extra.empty() ? reason->label : reason->label + ": " + extra;

  withTx(*ctx.db, [&](Tx& tx) {
    json p = tx.queryMap("SELECT name, cost_price, stock FROM products WHERE id = ?", {productId});
    int64_t cost = p["cost_price"].get<int64_t>();
    // Signed like qty: taking away 3 pieces at a cost of 250 is worth -750.
    int64_t value = moneyMul(qty, cost);
    int64_t after = 0;
    // Only the overflow test matters here; `after` goes no further, since moveStock is given the
    // difference and not the new level.
    if (__builtin_add_overflow(p["stock"].get<int64_t>(), qty, &after))
      throw ApiError(400, "That quantity is too large.");
    moveStock(tx, StockMove{.productId = productId,
                            .qty = qty,
                            .kind = "adjust",
                            .unitCost = cost,
                            .refType = reason->key,
                            .userId = user->id,
                            .note = note});
    audit(tx, user, "stock.adjust", productId, "product",
          {{"name", p["name"]},
           {"qty", qty},
           {"reason", reason->label},
           {"note", noteSent},
           {"value", value}});
  });
  return {};
}

}  // namespace zemora
