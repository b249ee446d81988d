/*
 * Lists the deliveries of a date range and shows one with its lines. Both only read, and the names
 * of users and products are looked up at the time of asking, so a later renaming shows on old
 * deliveries too.
 */
#include "stock/deliveries.h"

#include "api/helpers.h"
#include "store/context.h"
#include "util/error.h"

namespace zemora {

Reply listDeliveries(Context& ctx, Request& req, const User* user) {
  DateRange r = dateRange(req);
  // The end of the range is excluded. A sum over no lines is NULL in SQL, so COALESCE turns it
  // into 0 units.
  return ctx.db->queryMaps(
      "SELECT d.id, d.at, d.supplier, d.invoice_no, d.total_cost, d.note, u.full_name AS by_name, "
      "(SELECT count(*) FROM delivery_items i WHERE i.delivery_id = d.id) AS lines, "
      "(SELECT COALESCE(sum(i.qty), 0) FROM delivery_items i WHERE i.delivery_id = d.id) AS units "
      "FROM deliveries d LEFT JOIN users u ON u.id = d.user_id "
      "WHERE d.at >= ? AND d.at < ? ORDER BY d.id DESC",
      {r.start, r.end});
}

Reply getDelivery(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  // An unknown id ends here with NoRows, before any lines are read.
  json delivery = ctx.db->queryMap(
      "SELECT d.*, u.full_name AS by_name FROM deliveries d LEFT JOIN users u ON u.id = d.user_id "
      "WHERE d.id = ?",
      {id});
  // Every stored line was checked to have a representable total.
  json items = ctx.db->queryMaps(
      "SELECT i.product_id, p.name, i.qty, i.unit_cost, i.qty * i.unit_cost AS line_total "
      "FROM delivery_items i JOIN products p ON p.id = i.product_id "
      "WHERE i.delivery_id = ? ORDER BY i.id",
      {id});
  // Line totals use the rounded piece cost, so for packs they may differ slightly from total_cost:
  // 2988 against 3000 for three packs of 12 at 1000.
  return json{{"delivery", std::move(delivery)}, {"items", std::move(items)}};
}

}  // namespace zemora
