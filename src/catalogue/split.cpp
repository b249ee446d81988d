/*
 * Turns a product counted in whole items into one counted in pieces. Within one transaction the
 * product takes the piece's unit, price and share of the cost, its stock and low-stock level are
 * multiplied, and the whole item lives on as a pack with the old price and barcode. A half pack
 * can be added as well. The input is checked before the transaction and the stored product inside
 * it; the answer is read after the transaction has ended.
 */
#include "catalogue/split.h"

#include "api/helpers.h"
#include "catalogue/product_req.h"
#include "catalogue/products.h"
#include "catalogue/stock_move.h"
#include "catalogue/units.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/error.h"
#include "util/money.h"
#include "util/quote.h"
#include "util/text.h"

namespace zemora {

Reply splitProduct(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  json body = readJSON(req);
  int64_t perPack = jsonInt(body, "per_pack");
  // The piece name becomes the product's unit and is put in lower case; the pack name keeps its
  // capitals and is lowered only inside other texts.
  std::string pieceName = toLower(collapseSpaces(jsonStr(body, "piece_name")));
  if (pieceName.empty()) pieceName = "piece";
  std::string packName = collapseSpaces(jsonStr(body, "pack_name"));
  if (packName.empty()) packName = "Pack";
  int64_t piecePrice = jsonMoney(body, "piece_price");
  int64_t halfPrice = jsonMoney(body, "half_price");

  if (perPack < 2 || perPack > 10000)
    throw ApiError(400, "Type how many pieces are in one pack (2 or more).");
  // Lengths are counted in characters, not bytes, so accented letters do not use up the limit
  // faster.
  if (codePoints(pieceName) > kMaxUnit || codePoints(packName) > 40)
    throw ApiError(400, "That name is too long.");
  if (piecePrice <= 0) throw ApiError(400, "Type the price of one " + pieceName + ".");
  if (halfPrice < 0) throw ApiError(400, "Prices cannot be negative.");
  // Half a pack must be a whole number of pieces and more than one: 12 gives 6, 5 would give 2.5,
  // and 2 would give the single piece itself.
  if (halfPrice > 0 && (perPack % 2 != 0 || perPack < 4))
    throw ApiError(400, "A half pack needs an even number of pieces in the pack (4 or more).");

  withTx(*ctx.db, [&](Tx& tx) {
    json p;
    try {
      p = tx.queryMap(
          "SELECT name, barcode, cost_price, sell_price, stock, reorder_level FROM products "
          "WHERE id = ?",
          {id});
    } catch (const NoRows&) {
      throw ApiError(404, "Product not found");
    }
    std::string name = p["name"].get<std::string>();
    json oldBarcode = p["barcode"];
    // These figures are still per whole item. With 12 pieces and an old cost of 1000, the cost of
    // a piece below is (2000 + 12) / 24 = 83.
    int64_t oldCost = p["cost_price"].get<int64_t>();
    int64_t oldSell = p["sell_price"].get<int64_t>();
    int64_t oldStock = p["stock"].get<int64_t>();
    int64_t oldReorder = p["reorder_level"].get<int64_t>();
    // Active packs mean the stock is already counted in pieces, and a second split would multiply
    // it again.
    if (tx.queryInt("SELECT 1 FROM product_packs WHERE product_id = ? AND active = 1 LIMIT 1",
                    {id}))
      throw ApiError(409, name +
                              " is already sold in packs and pieces. Change the sizes in the "
                              "product instead.");

    // The old cost shared over the pieces, to the nearest minor unit, halves up.
    int64_t newCost = moneyAdd(moneyMul(2, oldCost), perPack) / (2 * perPack);
    // With 12 in a pack, a stock of 10 becomes 120 and a low-stock level of 2 becomes 24.
    int64_t stockAfter = moneyMul(perPack, oldStock);
    int64_t reorderAfter = moneyMul(perPack, oldReorder);
    // Counted in pieces, the figures keep within what any product may hold.
    if (stockAfter > kMaxCount || stockAfter < -kMaxCount || reorderAfter > kMaxCount)
      throw ApiError(400, "The stock in " + plural(pieceName) + " would be too large.");
    std::string now = nowStr();
    // The new prices must be in the row before moveStock, which values the raised stock at the
    // prices it finds there; the old ones would value each piece as a whole pack. The stock itself
    // is left to moveStock, and the barcode is freed here for the pack that takes it over.
    tx.exec(
        "UPDATE products SET unit = ?, cost_price = ?, sell_price = ?, reorder_level = ?, "
        "barcode = NULL, updated_at = ? WHERE id = ?",
        {pieceName, newCost, piecePrice, reorderAfter, now, id});
    std::string packLower = toLower(packName);
    // The movement holds only the difference: 10 packs of 12 add 11 x 10 = 110, and 10 + 110 gives
    // the 120 of stockAfter. A stock of -3 moves by -33 to -36. With no stock there is nothing to
    // convert.
    if (oldStock != 0)
      moveStock(tx,
                StockMove{.productId = id,
                          .qty = moneyMul(perPack - 1, oldStock),
                          .kind = "unit_change",
                          .unitCost = newCost,
                          .userId = user ? user->id : 0,
                          .note = strf("Now counted in %s: 1 %s = %lld", plural(pieceName).c_str(),
                                       packLower.c_str(), static_cast<long long>(perPack))});
    // The whole item keeps its old selling price and barcode, so it sells as before, now taking
    // perPack pieces.
    tx.insert(
        "INSERT INTO product_packs(product_id, name, qty, sell_price, barcode, active, "
        "created_at, updated_at) VALUES(?,?,?,?,?,1,?,?)",
        {id, packName, perPack, oldSell, oldBarcode, now, now});
    // A half price of 0 means no half pack. The half pack has no barcode, since the old one
    // belongs to the full pack.
    if (halfPrice > 0)
      tx.insert(
          "INSERT INTO product_packs(product_id, name, qty, sell_price, barcode, active, "
          "created_at, updated_at) VALUES(?,?,?,?,NULL,1,?,?)",
          {id, "Half " + packLower, perPack / 2, halfPrice, now, now});
    // Inserted directly because logPriceChange would also write a "product.price" audit entry, and
    // the split has its own below. The old prices are per whole item, the new ones per piece.
    tx.insert(
        "INSERT INTO price_changes(product_id, at, user_id, old_sell, new_sell, old_cost, "
        "new_cost, reason) VALUES(?,?,?,?,?,?,?,?)",
        {id, now, user ? json(user->id) : json(nullptr), oldSell, piecePrice, oldCost, newCost,
         strf("Now sold by the %s too: 1 %s = %lld", pieceName.c_str(), packLower.c_str(),
              static_cast<long long>(perPack))});
    audit(tx, user, "product.split", id, "product",
          {{"name", name},
           {"per_pack", perPack},
           {"piece_name", pieceName},
           {"piece_price", piecePrice},
           {"pack_name", packName},
           {"pack_price", oldSell},
           {"half_price", halfPrice},
           {"stock_before", oldStock},
           {"stock_after", stockAfter}});
  });
  return productDetail(*ctx.db, id, user);
}

}  // namespace zemora
