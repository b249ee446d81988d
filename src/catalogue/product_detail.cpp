/*
 * Builds the answer for one product, with its category name and packs. Staff get the product
 * alone, without its cost price; an admin also gets its latest movements, its price changes and
 * its sales figures. getProduct only passes the path's id on to productDetail, which also takes a
 * plain Querier.
 */
#include <chrono>

#include "api/helpers.h"
#include "catalogue/packs.h"
#include "catalogue/products.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {
namespace {

// The day `days` days before `day` (YYYY-MM-DD), by the calendar.
std::string daysBefore(const std::string& day, int days) {
  using namespace std::chrono;
  // The parts are cut at fixed positions, so the month and day must have two digits: "2024-03-15"
  // gives 2024, 3 and 15.
  int y = std::stoi(day.substr(0, 4));
  unsigned m = static_cast<unsigned>(std::stoi(day.substr(5, 2)));
  unsigned d = static_cast<unsigned>(std::stoi(day.substr(8, 2)));
  // sys_days is a count of days, so the subtraction crosses month ends and leap days: 30 days
  // before 2024-03-15 is 2024-02-14.
  year_month_day then{sys_days{year{y} / month{m} / d} - std::chrono::days{days}};
  return strf("%04d-%02u-%02u", static_cast<int>(then.year()), static_cast<unsigned>(then.month()),
              static_cast<unsigned>(then.day()));
}

}  // namespace

json productDetail(Querier& q, int64_t id, const User* user) {
  json product;
  try {
    product = q.queryMap(
        "SELECT p.*, c.name AS category FROM products p "
        "LEFT JOIN categories c ON c.id = p.category_id WHERE p.id = ?",
        {id});
  } catch (const NoRows&) {
    throw ApiError(404, "Product not found");
  }
  // attachPacks works on a list of products, so this one is wrapped in an array and moved out
  // again afterwards.
  json list = json::array({std::move(product)});
  attachPacks(q, list);
  product = std::move(list[0]);
  // The cost price must go before this return; the queries below, which also show costs, are then
  // never run for staff.
  if (!IsAdmin(user)) {
    product.erase("cost_price");
    return {{"product", std::move(product)}};
  }
  json movements = q.queryMaps(
      "SELECT m.id, m.at, m.kind, m.qty, m.balance_after, m.unit_cost, m.ref_type, m.ref_id, "
      "m.note, u.full_name AS by_name FROM stock_movements m "
      "LEFT JOIN users u ON u.id = m.user_id WHERE m.product_id = ? ORDER BY m.id DESC LIMIT 300",
      {id});
  json prices = q.queryMaps(
      "SELECT pc.at, pc.old_sell, pc.new_sell, pc.old_cost, pc.new_cost, pc.reason, "
      "u.full_name AS by_name FROM price_changes pc "
      "LEFT JOIN users u ON u.id = pc.user_id WHERE pc.product_id = ? "
      "ORDER BY pc.id DESC LIMIT 100",
      {id});
  // An aggregate without GROUP BY gives one row even for a product never sold: the sums become 0
  // and last_sold stays null. Quantities count pieces, so 3 packs of 12 add 36.
  json stats = q.queryMap(
      "SELECT "
      "COALESCE(SUM(CASE WHEN s.created_at >= ?1 THEN i.qty * i.pack_qty END), 0) AS qty_30d, "
      "COALESCE(SUM(CASE WHEN s.created_at >= ?1 THEN i.line_total END), 0) AS revenue_30d, "
      "COALESCE(SUM(CASE WHEN s.created_at >= ?1 THEN i.line_total - i.qty * i.unit_cost END), 0) "
      "AS profit_30d, "
      "COALESCE(SUM(i.qty * i.pack_qty), 0) AS qty_all, "
      "MAX(s.created_at) AS last_sold "
      "FROM sale_items i JOIN sales s ON s.id = i.sale_id "
      "WHERE i.product_id = ?2 AND s.status = 'completed'",
      {daysBefore(todayStr(), 30), id});
  return {{"product", std::move(product)},
          {"movements", std::move(movements)},
          {"prices", std::move(prices)},
          {"stats", std::move(stats)}};
}

Reply getProduct(Context& ctx, Request& req, const User* user) {
  return productDetail(*ctx.db, pathID(req, "id"), user);
}

}  // namespace zemora
