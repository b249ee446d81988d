/*
 * Builds the summary of one day in a single walk over its sales, followed by separate queries for
 * customer payments, expenses and shifts. Completed sales go into the totals, while the others are
 * only counted and summed as voids. The day's text serves both as the source of the time bounds
 * and as the exact key for expenses, which is why dayParam is strict about its form.
 */
#include "reports/day_summary.h"

#include "reports/handlers.h"
#include "reports/periods.h"
#include "reports/sales_totals.h"
#include "store/context.h"
#include "util/error.h"
#include "util/money.h"

namespace zemora {

nlohmann::json daySummary(Querier& q, const std::string& day) {
  DayBounds d = dayBounds(day);
  SalesTotals t;
  int64_t voidCount = 0, voidTotal = 0;
  LineSpan span(d.start, d.end);
  eachSale(q, d.start, d.end, [&](const SaleRow& s) {
    // Every sale widens the span, voided ones too, before the split below.
    span.add(s);
    if (s.completed) {
      addSale(t, s);
    } else {
      voidCount++;
      voidTotal = moneyAdd(voidTotal, s.total);
    }
  });
  // Needs the complete span, so it must follow the walk.
  t.items = span.sumQty(q);

  // A shift belongs to the day it was opened and the day it was closed, so one that runs past
  // midnight appears on both.
  return {
      {"date", dayWords(day)},
      {"sales_count", t.count},
      {"gross", t.gross},
      {"discount", t.discount},
      {"net", t.net},
      {"cash", t.cash},
      {"momo", t.momo},
      {"card", t.card},
      {"credit", t.credit},
      {"cost", t.cost},
      {"gross_profit", t.profit},
      {"items", t.items},
      {"collected", q.queryInt("SELECT sum(amount) FROM customer_payments WHERE at >= ? AND at < ?",
                               {d.start, d.end})},
      {"expenses",
       q.queryInt("SELECT sum(amount) FROM expenses WHERE deleted_at IS NULL AND spent_on = ?",
                  {day})},
      {"void_count", voidCount},
      {"void_total", voidTotal},
      {"shifts",
       q.queryMaps("SELECT s.id, u.full_name AS cashier, s.status, s.variance, s.counted_cash, "
                   "s.expected_cash FROM shifts s LEFT JOIN users u ON u.id = s.user_id "
                   "WHERE (s.opened_at >= ? AND s.opened_at < ?) OR "
                   "(s.closed_at >= ? AND s.closed_at < ?) ORDER BY s.id",
                   {d.start, d.end, d.start, d.end})},
  };
}

std::string dayParam(const Request& req) {
  std::string day = req.query("date");
  if (day.empty()) return todayStr();
  auto valid = parseDay(day);
  // The comparison also refuses a text that parses but is not written exactly as parseDay gives it
  // back.
  if (!valid || *valid != day) throw ApiError(400, "Invalid date");
  return day;
}

Reply apiDay(Context& ctx, Request& req, const User* user) {
  return daySummary(*ctx.db, dayParam(req));
}

}  // namespace zemora
