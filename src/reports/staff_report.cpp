// GET /api/reports/staff: figures per user account over a range of days.
#include <algorithm>
#include <map>

#include "api/helpers.h"
#include "reports/handlers.h"
#include "reports/sales_scan.h"
#include "store/context.h"
#include "util/money.h"

namespace zemora {
namespace {

// The zero defaults matter: an account without activity in the range is still listed, with zeros.
struct StaffFigures {
  int64_t receipts = 0, sales = 0, discounts = 0, voided = 0, voidedTotal = 0;
  int64_t shifts = 0, variance = 0, cartRemovals = 0;
};

}  // namespace

// Gathers figures by user id from the sales, the closed shifts and the audit log into one map,
// then joins them onto the user list. The cart filter is a text range rather than a pattern: '/'
// is the character right after '.', so it takes in exactly the actions that begin with "cart.".
Reply staffReport(Context& ctx, Request& req, const User* user) {
  DateRange r = dateRange(req);
  Pool& db = *ctx.db;
  std::map<int64_t, StaffFigures> by;

  eachSale(db, r.start, r.end, [&](const SaleRow& s) {
    StaffFigures& f = by[s.userId];
    // A voided sale counts only in the two void figures, so receipts, sales and discounts cover
    // completed sales alone.
    if (s.completed) {
      f.receipts++;
      f.sales = moneyAdd(f.sales, s.total);
      f.discounts = moneyAdd(f.discounts, s.discount);
    } else {
      f.voided++;
      f.voidedTotal = moneyAdd(f.voidedTotal, s.total);
    }
  });
  db.each(
      "SELECT user_id, count(*), sum(variance) FROM shifts WHERE closed_at >= ? AND "
      "closed_at < ? GROUP BY user_id",
      {r.start, r.end}, [&](const Row& row) {
        StaffFigures& f = by[row.integer(0)];
        // GROUP BY yields one row per user, so assigning is enough; nothing has to be added up.
        f.shifts = row.integer(1);
        f.variance = row.integer(2);
      });
  // The till's cart events: every action that starts with "cart.".
  db.each(
      "SELECT user_id, count(*) FROM audit_log WHERE action >= 'cart.' AND action < 'cart/' "
      "AND at >= ? AND at < ? AND user_id IS NOT NULL GROUP BY user_id",
      {r.start, r.end}, [&](const Row& row) { by[row.integer(0)].cartRemovals = row.integer(1); });

  json staff = db.queryMaps("SELECT id, full_name, role FROM users ORDER BY id");
  for (json& u : staff) {
    // Looking up an id the map lacks inserts a zeroed entry.
    const StaffFigures& f = by[u["id"].get<int64_t>()];
    u["receipts"] = f.receipts;
    u["sales"] = f.sales;
    u["discounts"] = f.discounts;
    u["voided"] = f.voided;
    u["voided_total"] = f.voidedTotal;
    u["shifts"] = f.shifts;
    u["variance"] = f.variance;
    u["cart_removals"] = f.cartRemovals;
  }
  // Highest sales first; being stable, the sort keeps the query's id order among equals.
  std::stable_sort(staff.begin(), staff.end(), [](const json& a, const json& b) {
    return a["sales"].get<int64_t>() > b["sales"].get<int64_t>();
  });
  return json{{"from", r.firstDay}, {"to", r.lastDay}, {"staff", std::move(staff)}};
}

}  // namespace zemora
