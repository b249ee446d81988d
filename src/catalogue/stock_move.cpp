/*
 * Changes a product's stock and records the movement, holding the worth of both within kMaxAmount.
 * moveStock tests the movement first, writes the new balance, tests the resulting stock by reading
 * the row back, and then appends the movement. The worth checks also serve callers that change
 * prices.
 */
#include "catalogue/stock_move.h"

#include <algorithm>

#include "store/clock.h"
#include "util/error.h"
#include "util/money.h"

namespace zemora {
namespace {

[[noreturn]] void worthTooMuch() {
  throw ApiError(400, "That amount is too large.");
}

// |a| x |b| above kMaxAmount, worked out without multiplying.
bool pastAmountBound(int64_t a, int64_t b) {
  // Zero is settled first because b is a divisor below. INT64_MIN has no positive counterpart, so
  // it is caught before the signs are dropped.
  if (a == 0 || b == 0) return false;
  if (a == INT64_MIN || b == INT64_MIN) return true;
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  // Rounding down keeps this exact: were the bound 100, b = 3 would allow up to 33, and 34 x 3 =
  // 102 is past it.
  return a > kMaxAmount / b;
}

}  // namespace

void checkWorth(int64_t pieces, int64_t cost, int64_t sell) {
  // Testing the higher price covers both. A stock of zero or below has no worth to bound.
  if (pieces > 0 && pastAmountBound(pieces, std::max(cost, sell))) worthTooMuch();
}

void checkStockWorth(Querier& q, int64_t productId) {
  // A missing product gives no row, so nothing is checked and nothing thrown.
  q.each("SELECT stock, cost_price, sell_price FROM products WHERE id = ?", {productId},
         [&](const Row& r) { checkWorth(r.integer(0), r.integer(1), r.integer(2)); });
}

void checkWorthAfterPrices(Querier& q, int64_t productId, int64_t oldSell, int64_t newSell,
                           int64_t oldCost, int64_t newCost) {
  // If neither price rose, the worth cannot have grown, so a price can always be lowered.
  if (newSell > oldSell || newCost > oldCost) checkStockWorth(q, productId);
}

int64_t moveStock(Tx& tx, const StockMove& m) {
  bool givenBack = m.kind == "void";
  if (!givenBack && pastAmountBound(m.qty, m.unitCost)) worthTooMuch();
  std::string now = nowStr();
  int64_t balance = 0;
  try {
    // The new balance is worked out here, not in SQL: there a sum past 64
    // bits would turn the integer column into a floating-point value.
    std::optional<int64_t> stock;
    // The optional tells a missing product from one whose stock is 0.
    tx.each("SELECT stock FROM products WHERE id = ?", {m.productId},
            [&](const Row& r) { stock = r.integer(0); });
    if (!stock) throw NoRows();
    if (__builtin_add_overflow(*stock, m.qty, &balance))
      throw ApiError(400, "That quantity is too large.");
    tx.exec("UPDATE products SET stock = ?, updated_at = ? WHERE id = ?",
            {balance, now, m.productId});
  } catch (...) {
    rethrowPrefixed("update stock: ");
  }
  // Only added stock can raise the worth, so sales skip this. It reads the row and must follow the
  // UPDATE.
  if (!givenBack && m.qty > 0) checkStockWorth(tx, m.productId);
  tx.insert(
      "INSERT INTO stock_movements(product_id, at, kind, qty, balance_after, unit_cost, ref_type, "
      "ref_id, user_id, note) VALUES(?,?,?,?,?,?,?,?,?,?)",
      {m.productId, now, m.kind, m.qty, balance, m.unitCost, nullStr(m.refType),
       m.refId > 0 ? json(m.refId) : json(nullptr), m.userId > 0 ? json(m.userId) : json(nullptr),
       nullStr(m.note)});
  return balance;
}

}  // namespace zemora
