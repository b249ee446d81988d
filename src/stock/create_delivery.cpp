/*
 * Receives a delivery: each line adds stock, may change cost and sell prices, and adds to the
 * delivery's total. createDelivery reads and checks the request, then inserts the delivery and
 * passes its lines one by one to receiveLine, which has packLine turn packs into pieces.
 * Everything written shares one transaction, so one refused line undoes the whole delivery. Costs
 * and prices sent by anyone but an admin are ignored in favour of the current ones.
 */
#include "stock/deliveries.h"

#include <optional>
#include <string>
#include <vector>

#include "api/helpers.h"
#include "catalogue/price_log.h"
#include "catalogue/stock_move.h"
#include "stock/body.h"
#include "stock/delivery_cost.h"
#include "stock/limits.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/error.h"
#include "util/money.h"
#include "util/text.h"

namespace zemora {
namespace {

// A line as the client sent it. On a pack line unitCost and sellPrice are those of a whole pack;
// without a pack they are those of one piece.
struct DeliveryLine {
  int64_t productId = 0;
  int64_t packId = 0;  // 0 for single pieces
  int64_t qty = 0;     // pieces, or packs on a pack line
  int64_t unitCost = 0;
  std::optional<int64_t> sellPrice;
};

// What every line of one delivery shares.
struct Delivery {
  int64_t id = 0;
  const User* user = nullptr;
  bool admin = false;
  bool latestCost = false;
  std::string noteHead;  // "Delivery" or "Delivery from <supplier>"
};

// Read again for every line, so a second line for the same product starts from the stock and
// prices the first one left.
struct ProductNow {
  std::string name;
  int64_t stock = 0, cost = 0, sell = 0;
};

std::vector<DeliveryLine> readLines(const json& body) {
  std::vector<DeliveryLine> lines;
  for (const json& item : jsonObjects(body, "items")) {
    DeliveryLine l;
    l.productId = jsonInt(item, "product_id");
    l.packId = jsonInt(item, "pack_id");
    l.qty = jsonInt(item, "qty");
    l.unitCost = jsonInt(item, "unit_cost");
    l.sellPrice = jsonOptInt(item, "sell_price");
    lines.push_back(l);
  }
  return lines;
}

// Every line before anything is written; the first failing line decides.
void checkLines(const std::vector<DeliveryLine>& lines) {
  for (const DeliveryLine& l : lines) {
    if (l.qty < 1) throw ApiError(400, "Quantities must be 1 or more.");
    if (l.unitCost < 0) throw ApiError(400, "Cost prices cannot be negative.");
    // The entered numbers are bounded before any of them are multiplied.
    stock::boundQty(l.qty);
    stock::boundMoney(l.unitCost);
    if (l.sellPrice && *l.sellPrice >= 0) stock::boundMoney(*l.sellPrice);  // below 0: no change
  }
}

ProductNow readProduct(Tx& tx, int64_t id) {
  std::optional<ProductNow> p;
  tx.each("SELECT name, stock, cost_price, sell_price FROM products WHERE id = ?", {id},
          [&](const Row& r) {
            p = ProductNow{r.text(0), r.integer(1), r.integer(2), r.integer(3)};
          });
  if (!p) throw ApiError(400, "One of the products no longer exists.");
  return *p;
}

// A line in pieces: how many, at what cost each, and what it adds to the
// delivery's total (for packs, packs times the cost of a pack, not rounded).
struct Pieces {
  int64_t qty = 0;
  int64_t cost = 0;
  int64_t total = 0;
  std::string noteTail;  // ": 3 × crate" for packs
};

// Turns a pack line into pieces and, for an admin, updates the pack's own sell price on the way.
// The product's sell price is left alone.
Pieces packLine(Tx& tx, const Delivery& d, const DeliveryLine& l, const ProductNow& p) {
  struct PackNow {
    std::string name;
    int64_t perPack = 0, sell = 0;
  };
  std::optional<PackNow> pk;
  // The product must match as well, so a pack of another product is refused just like one that was
  // deleted.
  tx.each("SELECT name, qty, sell_price FROM product_packs WHERE id = ? AND product_id = ?",
          {l.packId, l.productId}, [&](const Row& r) {
            pk = PackNow{r.text(0), r.integer(1), r.integer(2)};
          });
  if (!pk || pk->perPack < 1) throw ApiError(400, "One of the pack sizes no longer exists.");

  // An unchanged price is skipped, which keeps it out of the audit.
  if (d.admin && l.sellPrice && *l.sellPrice >= 0 && *l.sellPrice != pk->sell) {
    tx.exec("UPDATE product_packs SET sell_price = ?, updated_at = ? WHERE id = ?",
            {*l.sellPrice, nowStr(), l.packId});
    audit(tx, d.user, "product.pack_price", l.productId, "product",
          {{"name", p.name}, {"pack", pk->name}, {"old", pk->sell}, {"new", *l.sellPrice}});
  }
  // A cashier never sets a cost: the pack is valued at the current cost.
  int64_t packCost = d.admin ? l.unitCost : moneyMul(pk->perPack, p.cost);
  // Three packs of 12 at 1000 each give a total of 3000, 36 pieces and a piece cost of 83. Since
  // 36 times 83 is only 2988, the total is kept apart from the rounded cost.
  Pieces out;
  out.total = moneyMul(l.qty, packCost);
  // Bounded again because a permitted number of packs can still hold too many pieces.
  out.qty = stock::boundQty(moneyMul(l.qty, pk->perPack));
  out.cost = pieceCost(packCost, pk->perPack);
  out.noteTail =
      strf(": %lld \xC3\x97 %s", static_cast<long long>(l.qty), toLower(pk->name).c_str());
  return out;
}

// Receives one line; returns what it adds to the delivery's total cost.
int64_t receiveLine(Tx& tx, const Delivery& d, const DeliveryLine& l) {
  ProductNow p = readProduct(tx, l.productId);
  Pieces in;
  std::optional<int64_t> sell;
  if (l.packId != 0) {
    in = packLine(tx, d, l, p);  // its sell price was the pack's
  } else {
    in.qty = l.qty;
    in.cost = d.admin ? l.unitCost : p.cost;
    in.total = moneyMul(in.qty, in.cost);
    // A price sent by a cashier is dropped without an error, and `sell` stays empty.
    if (d.admin) sell = l.sellPrice;
  }
  // The stock and the movement's value must stay representable.
  moneyAdd(p.stock, in.qty);
  moneyMul(in.qty, in.cost);

  tx.insert("INSERT INTO delivery_items(delivery_id, product_id, qty, unit_cost) VALUES(?,?,?,?)",
            {d.id, l.productId, in.qty, in.cost});

  int64_t newCost = p.cost;
  // The average needs the stock from before this line, which `p` still holds: 10 pieces at 100 and
  // 5 new ones at 130 give 110. For a cashier the cost stays as it was.
  if (d.admin) newCost = d.latestCost ? in.cost : averageCost(p.stock, p.cost, in.qty, in.cost);
  // Missing and negative prices both leave the sell price as it is; 0 is a price like any other.
  int64_t newSell = sell && *sell >= 0 ? *sell : p.sell;

  moveStock(tx, StockMove{.productId = l.productId,
                          .qty = in.qty,
                          .kind = "delivery",
                          .unitCost = in.cost,
                          .refType = "delivery",
                          .refId = d.id,
                          .userId = d.user->id,
                          .note = d.noteHead + in.noteTail});

  // Only a real change touches the product's prices and the price log. The worth is checked once
  // both the new stock and the new prices are written, and a throw there takes them back.
  if (newCost != p.cost || newSell != p.sell) {
    tx.exec("UPDATE products SET cost_price = ?, sell_price = ?, updated_at = ? WHERE id = ?",
            {newCost, newSell, nowStr(), l.productId});
    checkWorthAfterPrices(tx, l.productId, p.sell, newSell, p.cost, newCost);
    logPriceChange(tx, d.user, l.productId, p.name, p.sell, newSell, p.cost, newCost,
                   strf("Delivery #%lld", static_cast<long long>(d.id)));
  }
  return in.total;
}

}  // namespace

Reply createDelivery(Context& ctx, Request& req, const User* user) {
  // An admin passes without the setting being read; for others it must be exactly "1".
  if (!IsAdmin(user) && setting(*ctx.db, "sales_can_receive") != "1")
    throw ApiError(403, "Only an admin can receive stock.");
  json body = readJSON(req);
  std::string supplierSent = jsonStr(body, "supplier");
  std::string invoiceSent = jsonStr(body, "invoice_no");
  std::string note = jsonStr(body, "note");
  std::string costMode = jsonStr(body, "cost_mode");
  std::vector<DeliveryLine> lines = readLines(body);

  if (lines.empty()) throw ApiError(400, "Add the items that arrived.");
  checkLines(lines);
  std::string supplier = trim(supplierSent);
  stock::boundText(supplier, stock::kMaxName, "The supplier name is too long.");
  stock::boundText(trim(invoiceSent), stock::kMaxRef, "The invoice number is too long.");
  stock::boundText(trim(note), stock::kMaxNote, "The note is too long.");

  Delivery d;
  d.user = user;
  d.admin = IsAdmin(user);
  // Any other mode, or none, means the weighted average.
  d.latestCost = costMode == "latest";
  d.noteHead = supplier.empty() ? "Delivery" : "Delivery from " + supplier;

  int64_t id = withTx(*ctx.db, [&](Tx& tx) {
    // The lines need the delivery's id, so it is inserted first with a total of 0, which is
    // replaced once they have all been received.
    d.id = tx.insert(
        "INSERT INTO deliveries(at, supplier, invoice_no, total_cost, user_id, note) "
        "VALUES(?,?,?,0,?,?)",
        {nowStr(), nullStr(supplier), nullStr(invoiceSent), user->id, nullStr(note)});
    int64_t total = 0;
    // The lines are received in the order sent, which matters when a product appears twice: the
    // later line averages over the earlier one.
    for (const DeliveryLine& l : lines) total = moneyAdd(total, receiveLine(tx, d, l));
    tx.exec("UPDATE deliveries SET total_cost = ? WHERE id = ?", {total, d.id});
    audit(tx, user, "stock.delivery", d.id, "delivery",
          {{"supplier", supplierSent},
           {"invoice_no", invoiceSent},
           {"items", lines.size()},
           {"total_cost", total}});
    return d.id;
  });
  return json{{"id", id}};
}

}  // namespace zemora
