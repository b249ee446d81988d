/*
 * Opens a stock count and records what is found on the shelves. startCount copies the chosen
 * active products, with their stock and prices, into one item each; setCounted then fills in or
 * clears one item at a time. Both check the count's status inside the transaction that writes, so
 * a refusal leaves nothing behind. Neither changes the stock itself.
 */
#include "stock/counts.h"

#include "api/helpers.h"
#include "catalogue/stock_move.h"
#include "stock/body.h"
#include "stock/limits.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {

Reply startCount(Context& ctx, Request& req, const User* user) {
  json body = readJSON(req);
  std::string title = trim(jsonStr(body, "title"));
  int64_t categoryId = jsonInt(body, "category_id");
  if (title.empty()) title = "Stock count";
  stock::boundText(title, stock::kMaxName, "The title is too long.");

  int64_t id = withTx(*ctx.db, [&](Tx& tx) {
    if (tx.queryInt("SELECT 1 FROM stock_counts WHERE status = 'open' LIMIT 1"))
      throw ApiError(409, "A stock count is already in progress. Finish or cancel it first.");
    int64_t countId = tx.insert(
        "INSERT INTO stock_counts(started_at, started_by, status, title) VALUES(?,?,'open',?)",
        {nowStr(), user->id, title});
    // One statement takes the whole snapshot, so the items all start from the same moment. Of the
    // copied values, unit_price stays as it is here, while setCounted refreshes expected and
    // unit_cost.
    std::string sql =
        "INSERT INTO stock_count_items(count_id, product_id, expected, unit_cost, unit_price) "
        "SELECT ?, id, stock, cost_price, sell_price FROM products WHERE active = 1";
    Args args{countId};
    // Zero or below counts every category. The category's placeholder follows the count id in the
    // text, so it is pushed second.
    if (categoryId > 0) {
      sql += " AND category_id = ?";
      args.push_back(categoryId);
    }
    int64_t items = tx.exec(sql, args);
    // Thrown inside the transaction, so the empty count goes with it.
    if (items == 0) throw ApiError(400, "There are no products to count.");
    audit(tx, user, "stockcount.start", countId, "stock_count",
          {{"title", title}, {"items", items}});
    return countId;
  });
  return json{{"id", id}};
}

// The expected quantity and cost are taken afresh whenever a count is
// entered: sales made before it are not differences, sales made after it
// stay deducted when the count completes.
Reply setCounted(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  int64_t productId = pathID(req, "pid");
  json body = readJSON(req);
  // Missing or null clears an earlier entry, whereas 0 is a real count: the shelf was empty.
  std::optional<int64_t> counted = jsonOptInt(body, "counted");
  if (counted && *counted < 0) throw ApiError(400, "A count cannot be negative.");
  if (counted) stock::boundQty(*counted);

  withTx(*ctx.db, [&](Tx& tx) {
    // A completed count has already moved the stock, so its items must not change afterwards; only
    // an open one gets past this.
    auto status = tx.queryText("SELECT status FROM stock_counts WHERE id = ?", {id});
    if (!status) throw NoRows();
    if (*status != "open") throw ApiError(409, "This stock count is closed.");
    int64_t changed;
    if (counted) {
      changed = tx.exec(
          "UPDATE stock_count_items SET counted = ?, counted_at = ?, counted_by = ?, "
          "expected = (SELECT stock FROM products p WHERE p.id = stock_count_items.product_id), "
          "unit_cost = (SELECT cost_price FROM products p WHERE p.id = "
          "stock_count_items.product_id) "
          "WHERE count_id = ? AND product_id = ?",
          {*counted, nowStr(), user->id, id, productId});
    } else {
      // Expected and unit_cost keep their last values here; they are read again when the item is
      // next counted.
      changed = tx.exec(
          "UPDATE stock_count_items SET counted = NULL, counted_at = NULL, counted_by = NULL "
          "WHERE count_id = ? AND product_id = ?",
          {id, productId});
    }
    // No item matched: the product was not part of the snapshot, for example because it was
    // inactive or in another category when the count started.
    if (changed == 0) throw ApiError(404, "That product in this count not found");
    // The count becomes the stock when it completes: held to the same worth.
    if (counted)
      tx.each("SELECT cost_price, sell_price FROM products WHERE id = ?", {productId},
              [&](const Row& r) { checkWorth(*counted, r.integer(0), r.integer(1)); });
  });
  return {};
}

}  // namespace zemora
