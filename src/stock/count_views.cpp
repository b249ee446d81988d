/*
 * Answers the list of stock counts and the details of one. Both read shared columns for everyone
 * and add expected quantities, costs or values for admins alone. The list gets its values from a
 * second query, grouped per count by countValues and joined to the rows by id; the details get
 * theirs from extra columns in the one query for the items.
 */
#include "stock/counts.h"

#include <map>

#include "api/helpers.h"
#include "store/context.h"
#include "util/error.h"
#include "util/money.h"

namespace zemora {
namespace {

// The list shows the latest counts only; older ones stay in the database.
constexpr int kMaxCounts = 200;

// Values of the differences found so far in the counts from `firstId` on:
// count id -> {short value, over value}, both at cost.
std::map<int64_t, std::pair<int64_t, int64_t>> countValues(Querier& q, int64_t firstId) {
  std::map<int64_t, std::pair<int64_t, int64_t>> out;
  q.each(
      "SELECT count_id, counted - expected, unit_cost FROM stock_count_items "
      "WHERE count_id >= ? AND counted IS NOT NULL AND counted <> expected",
      {firstId}, [&](const Row& r) {
        // The first difference of a count creates its pair with both values at 0.
        auto& [shortValue, overValue] = out[r.integer(0)];
        int64_t diff = r.integer(1), cost = r.integer(2);
        // Both sides are kept as positive amounts: 7 counted against 10 expected at a cost of 200
        // adds 600 to the short value.
        if (diff < 0)
          shortValue = moneyAdd(shortValue, moneyMul(moneySub(0, diff), cost));
        else
          overValue = moneyAdd(overValue, moneyMul(diff, cost));
      });
  return out;
}

}  // namespace

Reply listCounts(Context& ctx, Request& req, const User* user) {
  json counts = ctx.db->queryMaps(
      "SELECT c.id, c.title, c.started_at, c.finished_at, c.status, c.note, "
      "su.full_name AS started_by_name, fu.full_name AS finished_by_name, "
      "(SELECT count(*) FROM stock_count_items i WHERE i.count_id = c.id) AS items, "
      "(SELECT count(*) FROM stock_count_items i WHERE i.count_id = c.id "
      "AND i.counted IS NOT NULL) AS counted "
      "FROM stock_counts c LEFT JOIN users su ON su.id = c.started_by "
      "LEFT JOIN users fu ON fu.id = c.finished_by ORDER BY c.id DESC LIMIT ?",
      {kMaxCounts});
  // Others get the rows without any values. The test for an empty list also guards the call to
  // back() below.
  if (!IsAdmin(user) || counts.empty()) return counts;
  // The rows come newest first, so the last one has the lowest id shown: for counts 230 down to 31
  // the values are read from 31 on, and older counts are not added up.
  auto values = countValues(*ctx.db, counts.back()["id"].get<int64_t>());
  for (json& c : counts) {
    // A count without differences is not in the map; looking it up creates a pair of zeros, so it
    // shows 0 for both.
    auto [shortValue, overValue] = values[c["id"].get<int64_t>()];
    c["short_value"] = shortValue;
    c["over_value"] = overValue;
  }
  return counts;
}

Reply getCount(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  json count;
  try {
    count = ctx.db->queryMap(
        "SELECT c.*, su.full_name AS started_by_name, fu.full_name AS finished_by_name "
        "FROM stock_counts c LEFT JOIN users su ON su.id = c.started_by "
        "LEFT JOIN users fu ON fu.id = c.finished_by WHERE c.id = ?",
        {id});
  } catch (const NoRows&) {
    throw ApiError(404, "Stock count not found");
  }
  // Cashiers count blind: what the system expects, and what it is worth,
  // is only ever read for an admin.
  std::string sql =
      "SELECT i.product_id, p.name, p.barcode, cat.name AS category, p.unit, i.counted, "
      "i.counted_at, cu.full_name AS counted_by_name";
  // `expected` is the stock when the count started or the item was last entered, current_stock is
  // the level now. The variance is NULL until the item has been counted.
  if (IsAdmin(user))
    sql +=
        ", i.expected, i.unit_cost, i.unit_price, p.stock AS current_stock, "
        "i.counted - i.expected AS variance";
  // Products without a category come first, as SQLite sorts NULL before text; the product id
  // settles equal names.
  sql +=
      " FROM stock_count_items i JOIN products p ON p.id = i.product_id "
      "LEFT JOIN categories cat ON cat.id = p.category_id "
      "LEFT JOIN users cu ON cu.id = i.counted_by WHERE i.count_id = ? "
      "ORDER BY cat.name COLLATE NOCASE, p.name COLLATE NOCASE, p.id";
  return json{{"count", std::move(count)}, {"items", ctx.db->queryMaps(sql, {id})}};
}

}  // namespace zemora
