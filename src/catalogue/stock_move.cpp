#include "catalogue/stock_move.h"

#include "api/error.h"
#include "store/clock.h"

namespace zemora {

int64_t moveStock(Tx& tx, const StockMove& m) {
  std::string now = nowStr();
  int64_t balance = 0;
  try {
    // The new balance is worked out here, not in SQL: there a sum past 64
    // bits would turn the integer column into a floating-point value.
    std::optional<int64_t> stock;
    tx.each("SELECT stock FROM products WHERE id = ?", {m.productId},
            [&](const Row& r) { stock = r.integer(0); });
    if (!stock) throw NoRows();
    if (__builtin_add_overflow(*stock, m.qty, &balance))
      throw apiErr(400, "That quantity is too large.");
    tx.exec("UPDATE products SET stock = ?, updated_at = ? WHERE id = ?",
            {balance, now, m.productId});
  } catch (...) {
    rethrowPrefixed("update stock: ");
  }
  tx.insert(
      "INSERT INTO stock_movements(product_id, at, kind, qty, balance_after, unit_cost, ref_type, "
      "ref_id, user_id, note) VALUES(?,?,?,?,?,?,?,?,?,?)",
      {m.productId, now, m.kind, m.qty, balance, m.unitCost, nullStr(m.refType),
       m.refId > 0 ? json(m.refId) : json(nullptr), m.userId > 0 ? json(m.userId) : json(nullptr),
       nullStr(m.note)});
  return balance;
}

}  // namespace zemora
