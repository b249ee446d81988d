/*
 * Closes an open stock count, either cancelling it or turning its differences into stock
 * movements. finishCount checks the status, lets applyCount move the stock and add up the totals,
 * then marks the count completed and audits it, all in one transaction. The totals it answers are
 * the ones written to the audit.
 */
#include "stock/counts.h"

#include <vector>

#include "api/helpers.h"
#include "catalogue/stock_move.h"
#include "stock/count_totals.h"
#include "stock/limits.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/error.h"
#include "util/money.h"
#include "util/text.h"

namespace zemora {
namespace {

// Filled by position from the query in applyCount, so the order of the fields must match its
// columns.
struct CountedItem {
  int64_t productId, expected, counted, unitCost, unitPrice;
};

// Writes one "count" movement per differing item; uncounted items change
// nothing. The stock moves by the difference from whatever it is now.
CountTotals applyCount(Tx& tx, const User* user, int64_t id) {
  // The items are gathered before the first movement, so nothing is written while the query is
  // still being read.
  std::vector<CountedItem> items;
  tx.each(
      "SELECT product_id, expected, counted, unit_cost, unit_price FROM stock_count_items "
      "WHERE count_id = ? AND counted IS NOT NULL ORDER BY id",
      {id}, [&](const Row& r) {
        items.push_back({r.integer(0), r.integer(1), r.integer(2), r.integer(3), r.integer(4)});
      });
  CountTotals t;
  std::string note = strf("Stock count #%lld", static_cast<long long>(id));
  for (const CountedItem& it : items) {
    // Called for matching items too, since they belong in the number counted. With 10 expected and
    // 7 counted the difference is -3; if 2 more were sold since, the stock goes from 8 to 5.
    int64_t diff = addCounted(t, it.expected, it.counted, it.unitCost, it.unitPrice);
    if (diff == 0) continue;
    // The results of this line and the next are dropped: they only refuse a stock level or a value
    // that would overflow, before moveStock writes it.
    moneyAdd(tx.queryInt("SELECT stock FROM products WHERE id = ?", {it.productId}), diff);
    moneyMul(diff, it.unitCost);  // the movement's value
    moveStock(tx, StockMove{.productId = it.productId,
                            .qty = diff,
                            .kind = "count",
                            .unitCost = it.unitCost,
                            .refType = "stock_count",
                            .refId = id,
                            .userId = user->id,
                            .note = note});
  }
  return t;
}

}  // namespace

Reply finishCount(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  json body = readJSON(req);
  std::string note = jsonStr(body, "note");
  bool cancel = jsonBool(body, "cancel");
  stock::boundText(trim(note), stock::kMaxNote, "The note is too long.");

  return withTx(*ctx.db, [&](Tx& tx) -> Reply {
    auto status = tx.queryText("SELECT status FROM stock_counts WHERE id = ?", {id});
    if (!status) throw NoRows();
    // Keeps a repeated request from applying the same differences twice.
    if (*status != "open") throw ApiError(409, "This stock count is already closed.");
    const char* close =
        "UPDATE stock_counts SET status = ?, finished_at = ?, finished_by = ?, note = ? "
        "WHERE id = ?";
    // Cancelling writes no movement, and the counts already entered stay on their items.
    if (cancel) {
      tx.exec(close, {"cancelled", nowStr(), user->id, nullStr(note), id});
      audit(tx, user, "stockcount.cancel", id, "stock_count");
      return json(nullptr);
    }
    // The stock moves before the count is closed; if any item is refused, the count stays open and
    // no stock has changed.
    json totals = totalsJSON(applyCount(tx, user, id));
    tx.exec(close, {"completed", nowStr(), user->id, nullStr(note), id});
    audit(tx, user, "stockcount.complete", id, "stock_count", totals);
    return totals;
  });
}

}  // namespace zemora
