/*
 * Creates and updates products and changes their prices, each in one transaction. The body is read
 * and checked before the transaction opens; what depends on stored rows, such as the category, a
 * taken barcode or the old prices, is looked up inside it. Stock goes through moveStock and price
 * changes through logPriceChange, so the history is written along with the product row. Refusals
 * are thrown as ApiError, some of them after the row has been written, and count on the
 * transaction being undone.
 */
#include "catalogue/products.h"

#include "api/helpers.h"
#include "catalogue/barcode.h"
#include "catalogue/category.h"
#include "catalogue/packs.h"
#include "catalogue/price_log.h"
#include "catalogue/product_req.h"
#include "catalogue/stock_move.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/error.h"
#include "util/quote.h"
#include "util/text.h"

namespace zemora {
namespace {

// An id of 0 or below is stored as NULL, so no product row points to a category that cannot exist.
json idOrNull(int64_t id) {
  return id > 0 ? json(id) : json(nullptr);
}

json textOrNull(const std::string& s) {
  return s.empty() ? json(nullptr) : json(s);
}

// The category a request names: its id, or the one found or made for
// "category_name" when the id is 0. An id below 0 means none.
int64_t requestedCategory(Tx& tx, const ProductReq& r) {
  // Only an id above 0 is looked up. An id of -1 passes through unchanged and becomes NULL in
  // idOrNull, while 0 goes on to the name.
  if (r.category_id > 0 && !tx.queryInt("SELECT 1 FROM categories WHERE id = ?", {r.category_id}))
    throw ApiError(400, "Category not found. Choose another or type a new name.");
  if (r.category_id != 0) return r.category_id;
  return categoryID(tx, r.category_name);
}

// exceptProduct is the product being saved, so that an update may keep its own barcode; a new
// product passes 0.
void refuseTakenBarcode(Tx& tx, const std::string& barcode, int64_t exceptProduct) {
  std::string holder = barcodeTaken(tx, barcode, exceptProduct, 0);
  if (!holder.empty())
    throw ApiError(409, "The barcode " + barcode + " is already used by " + holder + ".");
}

}  // namespace

Reply createProduct(Context& ctx, Request& req, const User* user) {
  ProductReq r = parseProductReq(readJSON(req));
  r.clean();
  int64_t id = withTx(*ctx.db, [&](Tx& tx) {
    int64_t category = requestedCategory(tx, r);
    // Only active products block a name, so one that was taken out of use can be entered again.
    // "Tea" and "tea" count as the same name.
    if (tx.queryInt("SELECT 1 FROM products WHERE active = 1 AND name = ? COLLATE NOCASE LIMIT 1",
                    {r.name}))
      throw ApiError(409, "A product called " + quoteText(r.name) + " already exists.");
    refuseTakenBarcode(tx, r.barcode, 0);
    std::string now = nowStr();
    // The stock starts at 0 because moveStock adds the opening quantity: 24 pieces give 0 + 24 and
    // a movement with balance 24. Inserting 24 here would count them twice.
    int64_t id = tx.insert(
        "INSERT INTO products(name, barcode, category_id, unit, cost_price, sell_price, stock, "
        "reorder_level, active, created_at, updated_at) VALUES(?,?,?,?,?,?,0,?,1,?,?)",
        {r.name, textOrNull(r.barcode), idOrNull(category), r.unit, r.cost_price, r.sell_price,
         r.reorder_level, now, now});
    if (r.stock != 0)
      moveStock(tx, StockMove{.productId = id,
                              .qty = r.stock,
                              .kind = "opening",
                              .unitCost = r.cost_price,
                              .userId = user ? user->id : 0,
                              .note = "Opening stock"});
    audit(tx, user, "product.create", id, "product",
          {{"name", r.name},
           {"sell_price", r.sell_price},
           {"cost_price", r.cost_price},
           {"stock", r.stock}});
    // Packs are saved last, as they need the id of the new product.
    if (r.packs) savePacks(tx, user, id, r.name, *r.packs);
    return id;
  });
  return json{{"id", id}};
}

Reply updateProduct(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  ProductReq r = parseProductReq(readJSON(req));
  r.clean();
  withTx(*ctx.db, [&](Tx& tx) {
    json old;
    try {
      // The old values are read before the UPDATE overwrites them; the price history, the worth
      // check and the audit entry all compare against them.
      old = tx.queryMap("SELECT name, sell_price, cost_price, active FROM products WHERE id = ?",
                        {id});
    } catch (const NoRows&) {
      throw ApiError(404, "Product not found");
    }
    std::string oldName = old["name"].get<std::string>();
    int64_t oldSell = old["sell_price"].get<int64_t>();
    int64_t oldCost = old["cost_price"].get<int64_t>();
    int64_t oldActive = old["active"].get<int64_t>();
    int64_t category = requestedCategory(tx, r);
    refuseTakenBarcode(tx, r.barcode, id);
    int64_t active = r.active ? (*r.active ? 1 : 0) : oldActive;
    tx.exec(
        "UPDATE products SET name = ?, barcode = ?, category_id = ?, unit = ?, cost_price = ?, "
        "sell_price = ?, reorder_level = ?, active = ?, updated_at = ? WHERE id = ?",
        {r.name, textOrNull(r.barcode), idOrNull(category), r.unit, r.cost_price, r.sell_price,
         r.reorder_level, active, nowStr(), id});
    // This has to follow the UPDATE, because the check reads the prices back from the product row;
    // earlier it would test the old ones.
    checkWorthAfterPrices(tx, id, oldSell, r.sell_price, oldCost, r.cost_price);
    // One changed price is enough for an entry. When both stay the same, the reason is not
    // recorded.
    if (r.sell_price != oldSell || r.cost_price != oldCost)
      logPriceChange(tx, user, id, r.name, oldSell, r.sell_price, oldCost, r.cost_price, r.reason);
    json details = {{"name", r.name}};
    // The old name and the active state go into the audit entry only when they changed.
    if (r.name != oldName) details["old_name"] = oldName;
    if (active != oldActive) details["active"] = active == 1;
    audit(tx, user, "product.update", id, "product", details);
    if (r.packs) savePacks(tx, user, id, r.name, *r.packs);
  });
  return {};
}

Reply changePrice(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  json body = readJSON(req);
  int64_t sell = jsonMoney(body, "sell_price");
  std::optional<int64_t> cost;
  // A missing or null cost leaves the optional empty and keeps the stored cost, whereas a cost of
  // 0 is a real new value.
  if (body.contains("cost_price") && !body["cost_price"].is_null())
    cost = jsonMoney(body, "cost_price");
  std::string reason = jsonStr(body, "reason");
  if (sell < 0 || (cost && *cost < 0)) throw ApiError(400, "Prices cannot be negative.");
  checkLength(trim(reason), kMaxNote, "reason");
  withTx(*ctx.db, [&](Tx& tx) {
    json old = tx.queryMap("SELECT name, sell_price, cost_price FROM products WHERE id = ?", {id});
    int64_t oldSell = old["sell_price"].get<int64_t>();
    int64_t oldCost = old["cost_price"].get<int64_t>();
    int64_t newCost = cost ? *cost : oldCost;
    // This leaves only the transaction's function: nothing is written, updated_at stays as it was,
    // and the request still succeeds.
    if (sell == oldSell && newCost == oldCost) return;
    tx.exec("UPDATE products SET sell_price = ?, cost_price = ?, updated_at = ? WHERE id = ?",
            {sell, newCost, nowStr(), id});
    // As in updateProduct, the new prices must be in the row before this reads it.
    checkWorthAfterPrices(tx, id, oldSell, sell, oldCost, newCost);
    logPriceChange(tx, user, id, old["name"].get<std::string>(), oldSell, sell, oldCost, newCost,
                   reason);
  });
  return {};
}

}  // namespace zemora
