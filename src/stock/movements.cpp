/*
 * Lists stock movements in a date range, newest first, optionally for one product or kind. The SQL
 * grows together with its arguments, so each added placeholder must be pushed in the order it
 * appears in the text.
 */
#include "stock/movements.h"

#include "api/helpers.h"
#include "store/context.h"
#include "util/error.h"

namespace zemora {

namespace {
// Enough for any screen; an older movement is found by narrowing the range.
constexpr int kMaxMovements = 3000;
}  // namespace

Reply listMovements(Context& ctx, Request& req, const User* user) {
  DateRange r = dateRange(req);
  std::string sql =
      "SELECT m.id, m.at, m.product_id, p.name, m.kind, m.qty, m.balance_after, m.unit_cost, "
      "m.qty * m.unit_cost AS value, m.ref_type, m.ref_id, m.note, u.full_name AS by_name "
      "FROM stock_movements m JOIN products p ON p.id = m.product_id "
      "LEFT JOIN users u ON u.id = m.user_id WHERE m.at >= ? AND m.at < ? ";
  Args args{r.start, r.end};
  int64_t productId = qInt(req, "product_id", 0);
  if (productId > 0) {
    sql += "AND m.product_id = ? ";
    args.push_back(productId);
  }
  std::string kind = req.query("kind");
  // "losses" is a filter, not a stored kind: it picks adjustments and counts that lowered the
  // stock, leaving out other movements. Other values are matched exactly.
  if (kind == "losses") {
    sql += "AND m.kind IN ('adjust', 'count') AND m.qty < 0 ";
  } else if (!kind.empty()) {
    sql += "AND m.kind = ? ";
    args.push_back(kind);
  }
  // The newest rows survive the limit, as the sorting comes first.
  sql += "ORDER BY m.id DESC LIMIT ?";
  args.push_back(kMaxMovements);
  return ctx.db->queryMaps(sql, args);
}

}  // namespace zemora
