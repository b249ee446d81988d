/*
 * Finds active products that need reordering; the list and the count share one condition, so the
 * count also covers products beyond the list's limit.
 */
#include "reports/low_stock.h"

#include "catalogue/packs.h"

namespace zemora {

nlohmann::json lowStockList(Querier& q, LowOrder order, int limit) {
  std::string sql =
      "SELECT id, name, stock, reorder_level, unit FROM products "
      "WHERE active = 1 AND stock <= reorder_level ORDER BY ";
  // By shortfall, stock 2 at level 10 (-8) precedes stock 0 at level 5 (-5); by stock it follows.
  sql += order == LowOrder::kShortfall ? "stock - reorder_level, name, id" : "stock, name, id";
  sql += " LIMIT ?";
  nlohmann::json rows = q.queryMaps(sql, {limit});
  attachPacks(q, rows);
  return rows;
}

int64_t lowStockCount(Querier& q) {
  return q.queryInt("SELECT count(*) FROM products WHERE active = 1 AND stock <= reorder_level");
}

}  // namespace zemora
