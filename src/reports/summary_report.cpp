// GET /api/reports/summary: profit and loss of a range of days.
#include "api/helpers.h"
#include "reports/handlers.h"
#include "reports/sales_totals.h"
#include "reports/series.h"
#include "reports/stock_losses.h"
#include "store/context.h"
#include "util/money.h"

namespace zemora {

// Combines one pass over the sales with separate queries for expenses, stock movements, shifts,
// customer payments and deliveries, all cut to the same range of days.
Reply summaryReport(Context& ctx, Request& req, const User* user) {
  DateRange r = dateRange(req);
  Pool& db = *ctx.db;

  // One pass over the period's sales gives the totals, the voids and the
  // series; the lines are summed by their span of sale ids.
  SalesTotals sales;
  int64_t voidCount = 0, voidTotal = 0;
  DaySeries days;
  LineSpan span(r.start, r.end);
  // Same steps as salesBetween, written out here so that the voids and the daily series come from
  // the same pass.
  eachSale(db, r.start, r.end, [&](const SaleRow& s) {
    span.add(s);
    if (s.completed) {
      addSale(sales, s);
      days.add(s);
    } else {
      voidCount++;
      voidTotal = moneyAdd(voidTotal, s.total);
    }
  });
  // Has to follow the pass: the span knows its id range only once the sales have been added.
  sales.items = span.sumQty(db);

  // spent_on is compared with plain days, last day included, whereas the other queries use an
  // excluded end.
  json expenses = db.queryMaps(
      "SELECT category, sum(amount) AS amount, count(*) AS entries FROM expenses "
      "WHERE deleted_at IS NULL AND spent_on >= ? AND spent_on <= ? "
      "GROUP BY category ORDER BY amount DESC, category",
      {r.firstDay, r.lastDay});
  int64_t expensesTotal = 0;
  for (const json& e : expenses)
    expensesTotal = moneyAdd(expensesTotal, e["amount"].get<int64_t>());

  json losses = lossesByReason(db, r.start, r.end);
  LossAndGain stock = lossAndGain(db, r.start, r.end);
  // Profit 1000, gain 50, expenses 300 and loss 100 give 650.
  int64_t netProfit =
      moneySub(moneySub(moneyAdd(sales.profit, stock.gain), expensesTotal), stock.loss);

  // Shortages and overages are summed apart so they don't cancel out: variances of -50 and 30 give
  // short 50 and over 30, not -20. COALESCE turns the NULL of a sum over no rows into 0.
  json cashUps = db.queryMap(
      "SELECT COALESCE(sum(CASE WHEN variance < 0 THEN -variance ELSE 0 END), 0) AS short, "
      "COALESCE(sum(CASE WHEN variance > 0 THEN variance ELSE 0 END), 0) AS over, "
      "count(*) AS shifts FROM shifts WHERE closed_at >= ? AND closed_at < ?",
      {r.start, r.end});

  // The payments collected and the purchases are shown for information and take no part in
  // net_profit.
  return json{
      {"from", r.firstDay},
      {"to", r.lastDay},
      {"sales", sales},
      {"expenses", std::move(expenses)},
      {"expenses_total", expensesTotal},
      {"stock_losses", std::move(losses)},
      {"stock_loss_total", stock.loss},
      {"stock_gain_total", stock.gain},
      {"net_profit", netProfit},
      {"voids", {{"count", voidCount}, {"total", voidTotal}}},
      {"collected",
       db.queryInt("SELECT sum(amount) FROM customer_payments WHERE at >= ? AND at < ?",
                   {r.start, r.end})},
      {"cash_ups", std::move(cashUps)},
      {"series", days.take()},
      {"purchases", db.queryInt("SELECT sum(total_cost) FROM deliveries WHERE at >= ? AND at < ?",
                                {r.start, r.end})},
  };
}

}  // namespace zemora
