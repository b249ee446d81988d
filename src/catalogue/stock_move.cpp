#include "catalogue/stock_move.h"

#include "api/error.h"
#include "store/clock.h"

namespace zemora {

int64_t moveStock(Tx& tx, const StockMove& m) {
  std::string now = nowStr();
  std::optional<int64_t> balance;
  try {
    tx.each("UPDATE products SET stock = stock + ?, updated_at = ? WHERE id = ? RETURNING stock",
            {m.qty, now, m.productId}, [&](const Row& r) { balance = r.integer(0); });
    if (!balance) throw NoRows();
  } catch (...) {
    rethrowPrefixed("update stock: ");
  }
  tx.insert(
      "INSERT INTO stock_movements(product_id, at, kind, qty, balance_after, unit_cost, ref_type, "
      "ref_id, user_id, note) VALUES(?,?,?,?,?,?,?,?,?,?)",
      {m.productId, now, m.kind, m.qty, *balance, m.unitCost, nullStr(m.refType),
       m.refId > 0 ? json(m.refId) : json(nullptr), m.userId > 0 ? json(m.userId) : json(nullptr),
       nullStr(m.note)});
  return *balance;
}

}  // namespace zemora
