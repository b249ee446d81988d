/*
 * Turns a till's bill into a stored sale and answers with its receipt. The body is read and its
 * lines merged before the database is touched; storeSale then prices, checks and writes everything
 * inside one transaction, so a refusal at any step leaves nothing behind. Inside it the order
 * matters: the repeated-bill lookup comes first, pricing fills the lines that the stock, payment
 * and insert steps use, and the sale row must exist before its items and stock movements can name
 * it. The receipt, low-stock alerts and online nudge follow after the commit.
 */
#include "sales/create_sale.h"

#include <map>
#include <utility>
#include <vector>

#include "api/helpers.h"
#include "catalogue/stock_move.h"
#include "catalogue/units.h"
#include "sales/answer.h"
#include "sales/receipt.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "store/settings.h"
#include "till/open_shift.h"
#include "util/error.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/text.h"

namespace zemora {
namespace {

// Bounds a line both as sent and after merging, counted in units sold, so a pack counts as one.
constexpr int64_t kMaxQty = 100000;
// Catches mistyped cash: change above this is refused even though the payment covers the bill.
constexpr int64_t kMaxChange = 10000000;  // 100,000.00 cedis

// One line of the bill, merged by (product, pack) and then priced.
struct SaleLine {
  // The first three fields come from the request; priceLines fills in the rest from the catalogue,
  // so a price sent by the client has no effect.
  int64_t productId = 0;
  int64_t packId = 0;  // 0 for a single piece
  int64_t qty = 0;     // units sold
  std::string name;
  int64_t price = 0;      // one unit
  int64_t unitCost = 0;   // one unit
  int64_t size = 1;       // pieces in one unit
  int64_t pieceCost = 0;  // one piece
};

// The request after checking. Amounts are in hundredths of the currency, and expectedTotal is only
// compared with the computed total, never stored.
struct SaleReq {
  std::string clientRef;
  std::vector<SaleLine> lines;
  int64_t discount = 0, cashGiven = 0, momo = 0, card = 0, credit = 0;
  std::string momoRef;
  int64_t customerId = 0;
  std::string customerName;
  std::string note;
  int64_t expectedTotal = 0;
};

// A product as the stock check sees it.
struct ProdStock {
  std::string name;
  std::string unit;
  int64_t stock = 0;   // as read in the transaction
  int64_t wanted = 0;  // pieces asked for by all its lines
};

// Carries what createSale needs once the transaction has ended.
struct Outcome {
  int64_t saleId = 0;
  bool duplicate = false;
  json settings;  // as the sale read them; null for a repeated bill
};

// Only the text "1" counts as on; a missing key, a number 1 or the text "true" all read as off.
bool on(const json& settings, const char* key) {
  auto it = settings.find(key);
  return it != settings.end() && it->is_string() && it->get<std::string>() == "1";
}

// A missing or non-text setting reads as empty text, so callers need no check of their own.
std::string str(const json& settings, const char* key) {
  auto it = settings.find(key);
  return it != settings.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Checks what can be judged without the database: lengths, signs, quantities and the shape of the
// list. Whether the products, packs and customer exist is left to storeSale.
SaleReq readSaleReq(const Request& req) {
  json body = readJSON(req);
  SaleReq r;
  // Trimmed at once because this is the key storeSale looks up; stray spaces would make a repeated
  // bill look like a new one.
  r.clientRef = trim(jsonStr(body, "client_ref"));
  r.discount = jsonMoney(body, "discount");
  r.cashGiven = jsonMoney(body, "cash_given");
  r.momo = jsonMoney(body, "momo");
  r.card = jsonMoney(body, "card");
  r.credit = jsonMoney(body, "credit");
  r.momoRef = jsonStr(body, "momo_ref");
  r.customerId = jsonInt(body, "customer_id");
  r.customerName = jsonStr(body, "customer_name");
  r.note = jsonStr(body, "note");
  checkLength(r.clientRef, kMaxRef, "bill reference");
  checkLength(trim(r.momoRef), kMaxRef, "MoMo reference");
  checkLength(trim(r.customerName), kMaxName, "customer name");
  checkLength(trim(r.note), kMaxNote, "note");
  r.expectedTotal = jsonInt(body, "expected_total");

  // A missing or null list is treated as empty and gets the "Add at least one item" message below;
  // any other type that is not a list is refused here.
  json items = body.contains("items") ? body["items"] : json(nullptr);
  if (!items.is_null() && !items.is_array())
    throw ApiError(400, "Invalid request: \"items\" must be a list");
  std::vector<SaleLine> asked;
  for (const json& it : items.is_array() ? items : json::array()) {
    SaleLine l;
    l.productId = jsonInt(it, "product_id");
    l.packId = jsonInt(it, "pack_id");
    l.qty = jsonInt(it, "qty");
    asked.push_back(l);
  }

  if (asked.empty()) throw ApiError(400, "Add at least one item before completing the sale.");
  if (r.discount < 0 || r.cashGiven < 0 || r.momo < 0 || r.card < 0 || r.credit < 0)
    throw ApiError(400, "Amounts cannot be negative.");
  // Keeps positions rather than pointers, because push_back may move the lines. Product 5 sent
  // twice as single pieces, with quantities 2 and 3, becomes one line of 5; a pack of product 5
  // stays a line of its own.
  std::map<std::pair<int64_t, int64_t>, size_t> at;  // (product, pack) -> merged line
  for (const SaleLine& l : asked) {
    if (l.qty < 1 || l.qty > kMaxQty)
      throw ApiError(400, "Each quantity must be a whole number of 1 or more.");
    auto [pos, fresh] = at.try_emplace({l.productId, l.packId}, r.lines.size());
    if (fresh) {
      r.lines.push_back(l);
    } else {
      // Merged lines keep to the same bound as one line.
      SaleLine& m = r.lines[pos->second];
      m.qty += l.qty;
      // Checked after each addition, so the sum cannot run far past the bound: 60000 and 60000
      // pass one by one, but their sum of 120000 is refused.
      if (m.qty > kMaxQty)
        throw ApiError(400, "Each quantity must be a whole number of 1 or more.");
    }
  }
  return r;
}

// Looks up every line's price and cost and the products' stock; adds up the
// bill. Refuses lines whose product or pack is no longer sold.
void priceLines(Tx& tx, std::vector<SaleLine>& lines, std::vector<int64_t>& order,
                std::map<int64_t, ProdStock>& prods, int64_t& subtotal, int64_t& costTotal) {
  // Prices each line in place. `order` records products by first appearance, since `prods` is
  // sorted by id and would list shortages in a different order from the bill.
  for (SaleLine& l : lines) {
    bool found = false;
    int64_t sell = 0, cost = 0, stock = 0, active = 0;
    std::string name, unit;
    tx.each("SELECT name, sell_price, cost_price, stock, active, unit FROM products WHERE id = ?",
            {l.productId}, [&](const Row& r) {
              found = true;
              name = r.text(0);
              sell = r.integer(1);
              cost = r.integer(2);
              stock = r.integer(3);
              active = r.integer(4);
              unit = r.text(5);
            });
    if (!found || active == 0)
      throw ApiError(400, "One of the items is no longer for sale. Remove it and try again.");
    l.name = name;
    l.price = sell;
    l.size = 1;
    l.pieceCost = cost;
    // A pack replaces the price, size and name, but its cost still comes from the product's cost
    // per piece.
    if (l.packId != 0) {
      bool packFound = false;
      int64_t packProduct = 0, packQty = 0, packPrice = 0, packActive = 0;
      std::string packName;
      tx.each("SELECT product_id, name, qty, sell_price, active FROM product_packs WHERE id = ?",
              {l.packId}, [&](const Row& r) {
                packFound = true;
                packProduct = r.integer(0);
                packName = r.text(1);
                packQty = r.integer(2);
                packPrice = r.integer(3);
                packActive = r.integer(4);
              });
      // The pack must belong to the line's own product; otherwise one product's stock could be
      // sold at the price of another product's pack.
      if (!packFound || packActive == 0 || packProduct != l.productId)
        throw ApiError(400,
                       "One of the pack sizes is no longer for sale. Remove it and try again.");
      l.price = packPrice;
      l.size = packQty;
      l.name = name + " (" + packName + ")";
    }
    // With a piece cost of 250 and a pack of 12, one unit costs 3000.
    l.unitCost = moneyMul(cost, l.size);
    // The stock is kept from the product's first line; later lines of the same product only add to
    // `wanted`.
    auto [it, fresh] = prods.try_emplace(l.productId, ProdStock{name, unit, stock, 0});
    if (fresh) order.push_back(l.productId);
    // Demand is summed in pieces across all packs of a product: 2 single pieces and 1 pack of 12
    // want 14, so a stock of 13 is short even though each line alone would fit.
    it->second.wanted = moneyAdd(it->second.wanted, moneyMul(l.qty, l.size));
    subtotal = moneyAdd(subtotal, moneyMul(l.price, l.qty));
    costTotal = moneyAdd(costTotal, moneyMul(l.qty, l.unitCost));
  }
}

// Does all reads and writes of one sale inside the caller's transaction; each ApiError thrown here
// abandons the whole sale. `r.lines` is priced in place.
Outcome storeSale(Tx& tx, const User& user, SaleReq& r) {
  // Comes before every other check, so a repeated bill is answered even if prices, stock or the
  // shift have changed since. Bills without a reference are never matched.
  if (!r.clientRef.empty()) {
    std::optional<int64_t> earlier;
    tx.each("SELECT id FROM sales WHERE client_ref = ?", {r.clientRef},
            [&](const Row& row) { earlier = row.integer(0); });
    if (earlier) return {*earlier, true, nullptr};
  }

  json s = settings(tx);
  // A sale without an open shift is allowed unless the setting forbids it; its shift_id is then
  // stored as null.
  std::optional<int64_t> shift = openShiftID(tx, user.id);
  if (!shift && on(s, "require_shift")) throw ApiError(409, "Start your shift before selling.");

  std::vector<int64_t> order;
  std::map<int64_t, ProdStock> prods;
  int64_t subtotal = 0, costTotal = 0;
  priceLines(tx, r.lines, order, prods, subtotal, costTotal);

  // Shortages are gathered for all products first, so that one message names them all and the
  // audit entry below can reuse the list.
  json shortItems = json::array();
  std::string shortText;
  for (int64_t id : order) {
    const ProdStock& p = prods[id];
    if (p.stock >= p.wanted) continue;
    shortItems.push_back(
        {{"product_id", id}, {"name", p.name}, {"stock", p.stock}, {"wanted", p.wanted}});
    if (!shortText.empty()) shortText += ", ";
    shortText += p.name + " (" + piecesText(p.stock, p.unit) + " left)";
  }
  // When negative stock is allowed the sale goes on, and the shortage is audited as
  // "sale.oversold" once the sale has an id.
  if (!shortItems.empty() && !on(s, "allow_negative_stock"))
    throw ApiError(409, "Not enough stock: " + shortText + ".");

  if (r.discount > subtotal) throw ApiError(400, "The discount is bigger than the bill.");
  if (r.discount > 0 && !user.IsAdmin() && !on(s, "sales_can_discount"))
    throw ApiError(403, "Only an admin can give a discount.");
  // Cannot be negative, as the discount was just held to the subtotal.
  int64_t total = subtotal - r.discount;
  if (total > kMaxAmount) throw ApiError(400, "That amount is too large.");
  // The cashier must have seen the total that is about to be charged. A price changed since the
  // till loaded it stops the sale here, before any payment is judged.
  if (r.expectedTotal != total)
    throw ApiError(409, "Prices changed while you were selling. The correct total is " +
                            str(s, "currency") + " " + formatMoney(total) +
                            ". Check the bill and try again.");
  // MoMo, card and credit may not exceed the total, so change can only come out of cash.
  int64_t notCash = moneyAdd(moneyAdd(r.momo, r.card), r.credit);
  if (notCash > total)
    throw ApiError(400, "MoMo, card and credit together are more than the total.");
  // For a total of 5000 with 2000 by MoMo, 3000 is due in cash; 5000 given then leaves 2000
  // change.
  int64_t cashDue = total - notCash;
  if (r.cashGiven < cashDue)
    throw ApiError(400, "Cash given (" + formatMoney(r.cashGiven) +
                            ") is less than the amount due (" + formatMoney(cashDue) + ").");
  int64_t change = r.cashGiven - cashDue;
  if (change > kMaxChange)
    throw ApiError(400, "That change amount looks wrong. Check the cash given.");
  if (r.credit >= 1 && r.customerId <= 0)
    throw ApiError(400, "Choose the customer who is buying on credit.");

  // A name typed at the till wins over the customer's stored name, which only fills in when none
  // was given.
  json customerName = nullStr(r.customerName);
  if (r.customerId > 0) {
    bool found = false;
    std::string name;
    int64_t balance = 0, limit = 0, active = 0;
    tx.each("SELECT name, balance, credit_limit, active FROM customers WHERE id = ?",
            {r.customerId}, [&](const Row& row) {
              found = true;
              name = row.text(0);
              balance = row.integer(1);
              limit = row.integer(2);
              active = row.integer(3);
            });
    if (!found || active == 0) throw ApiError(400, "That customer was not found.");
    if (r.credit > 0) {
      int64_t after = moneyAdd(balance, r.credit);
      // A limit of 0 or less means no limit. With a limit of 50000 and 45000 owed, credit of 5000
      // still passes and 5001 is refused.
      if (limit > 0 && after > limit)
        throw ApiError(400, name + "'s credit limit is " + formatMoney(limit) +
                                ". They already owe " + formatMoney(balance) + ".");
    }
    if (customerName.is_null()) customerName = nullStr(name);
  }

  // A start number that does not parse counts as 0. With a start of 1000 and no sales the first
  // receipt is 1000; once the highest is 1204 the next is 1205, whatever lower start is set.
  auto startNo = parseInt64(str(s, "receipt_start_no")).value_or(0);
  int64_t highest = tx.queryInt("SELECT COALESCE(MAX(receipt_no), 0) FROM sales");
  int64_t receiptNo = std::max(startNo, moneyAdd(highest, 1));

  // The placeholders are positional, so columns and values must change together. paid_cash takes
  // the cash due, not the cash handed over, so the four paid amounts add up to the total;
  // amount_given and change_given record what crossed the counter.
  int64_t saleId = tx.insert(
      "INSERT INTO sales(receipt_no, client_ref, created_at, user_id, shift_id, customer_id, "
      "customer_name, subtotal, discount, total, cost_total, paid_cash, paid_momo, paid_card, "
      "paid_credit, amount_given, change_given, momo_ref, note) "
      "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
      {receiptNo, nullStr(r.clientRef), nowStr(), user.id, shift ? json(*shift) : json(nullptr),
       r.customerId > 0 ? json(r.customerId) : json(nullptr), customerName, subtotal, r.discount,
       total, costTotal, cashDue, r.momo, r.card, r.credit, r.cashGiven, change, nullStr(r.momoRef),
       nullStr(r.note)});
  std::string note = strf("Receipt %lld", static_cast<long long>(receiptNo));
  for (const SaleLine& l : r.lines) {
    tx.insert(
        "INSERT INTO sale_items(sale_id, product_id, name, qty, unit_price, unit_cost, "
        "line_total, pack_id, pack_qty) VALUES(?,?,?,?,?,?,?,?,?)",
        {saleId, l.productId, l.name, l.qty, l.price, l.unitCost, moneyMul(l.qty, l.price),
         l.packId != 0 ? json(l.packId) : json(nullptr), l.size});
    // Stock is counted in pieces and leaves as a negative amount: 2 packs of 12 move -24, valued
    // at the cost of one piece.
    moveStock(tx, StockMove{l.productId, -moneyMul(l.qty, l.size), "sale", l.pieceCost, "sale",
                            saleId, user.id, note});
  }
  // Credit above 0 implies a customer found and active, because the checks above refuse anything
  // else.
  if (r.credit > 0)
    tx.exec("UPDATE customers SET balance = balance + ? WHERE id = ?", {r.credit, r.customerId});
  if (r.discount > 0)
    audit(tx, &user, "sale.discount", saleId, "sale",
          {{"receipt_no", receiptNo}, {"discount", r.discount}, {"subtotal", subtotal}});
  if (!shortItems.empty())
    audit(tx, &user, "sale.oversold", saleId, "sale",
          {{"receipt_no", receiptNo}, {"items", shortItems}});
  // The settings travel with the outcome so that the receipt does not read them again.
  return {saleId, false, std::move(s)};
}

}  // namespace

// Everything after withTx works on a stored sale. If building the receipt fails, the sale remains,
// and sending the same client_ref again finds it.
Reply createSale(Context& ctx, NudgeQueue& online, Request& req, const User* user) {
  SaleReq r = readSaleReq(req);
  Pool& db = *ctx.db;
  Outcome out = withTx(db, [&](Tx& tx) { return storeSale(tx, *user, r); });

  // The receipt is printed with the settings the sale was made under.
  Receipt receipt =
      out.duplicate ? buildReceipt(db, out.saleId) : buildReceipt(db, out.saleId, out.settings);
  // Read after the commit, so the stock already lacks what was sold. Only products on this sale at
  // or below their reorder level are listed, lowest first.
  json alerts;
  try {
    alerts = db.queryMaps(
        "SELECT id, name, stock, reorder_level, unit FROM products WHERE id IN "
        "(SELECT product_id FROM sale_items WHERE sale_id = ?) AND stock <= reorder_level "
        "ORDER BY stock, id",
        {out.saleId});
  } catch (const std::exception&) {
    alerts = nullptr;  // the sale stands; the alerts are only a hint
  }
  online.tryPush("sale");
  return replyWithReceipt(
      req, {{"sale_id", out.saleId}, {"duplicate", out.duplicate}, {"stock_alerts", alerts}},
      receipt);
}

}  // namespace zemora
