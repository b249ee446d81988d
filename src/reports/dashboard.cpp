// GET /api/reports/dashboard: the day's, yesterday's and the month's trade,
// trends, best sellers, stock warnings, open tills, recent events worth a
// look, money owed and the last backup.
#include <algorithm>

#include "backup/last_backup.h"
#include "reports/handlers.h"
#include "reports/low_stock.h"
#include "reports/periods.h"
#include "reports/product_sums.h"
#include "reports/sales_totals.h"
#include "reports/series.h"
#include "reports/stock_losses.h"
#include "store/context.h"
#include "till/shift_figures.h"
#include "util/money.h"
#include "util/text.h"

namespace zemora {
namespace {

// Rows kept of the best sellers (kTop), the low-stock list (kLow) and the watch list (kWatch).
constexpr int kTop = 8;
constexpr int kLow = 10;
constexpr size_t kWatch = 12;

// Every hour of the day with completed sales.
json hourly(Querier& q, const DayBounds& day) {
  int64_t receipts[24] = {}, sales[24] = {};
  eachSale(q, day.start, day.end, [&](const SaleRow& s) {
    // The hour is read from positions 11 and 12 of the time, so a shorter text is skipped;
    // "YYYY-MM-DD 14:07:00" gives 1 * 10 + 4 = 14.
    if (!s.completed || s.createdAt.size() < 13) return;
    int h = (s.createdAt[11] - '0') * 10 + (s.createdAt[12] - '0');
    // Characters that are not digits can give a number outside the arrays.
    if (h < 0 || h > 23) return;
    receipts[h]++;
    sales[h] = moneyAdd(sales[h], s.total);
  });
  // Hours without a completed sale are left out, so a reader must go by "hour" and not by the
  // position in the list.
  json out = json::array();
  for (int h = 0; h < 24; ++h)
    if (receipts[h] > 0)
      out.push_back({{"hour", h}, {"receipts", receipts[h]}, {"sales", sales[h]}});
  return out;
}

// The daily figures of completed sales in the period; other sales are passed over before they
// reach the collector.
json series(Querier& q, const std::string& start, const std::string& end) {
  DaySeries days;
  eachSale(q, start, end, [&](const SaleRow& s) {
    if (s.completed) days.add(s);
  });
  return days.take();
}

// The best sellers by revenue.
json top(Querier& q, const std::string& start, const std::string& end) {
  LineSpan span = spanOf(q, start, end);
  std::vector<ProductSum> sums = sumByProduct(q, span);
  // Equal revenues are ordered by product id, so the same figures always give the same list and
  // the same cut.
  std::stable_sort(sums.begin(), sums.end(), [](const ProductSum& a, const ProductSum& b) {
    return a.revenue != b.revenue ? a.revenue > b.revenue : a.productId < b.productId;
  });
  // Cut before the loop below, which runs one product query per row and so at most eight.
  if (sums.size() > kTop) sums.resize(kTop);
  json out = json::array();
  for (const ProductSum& s : sums) {
    json p = q.queryMap("SELECT name, unit FROM products WHERE id = ?", {s.productId});
    out.push_back({{"product_id", s.productId},
                   {"name", p["name"]},
                   {"unit", p["unit"]},
                   {"qty", s.qty},
                   {"revenue", s.revenue},
                   {"profit", moneySub(s.revenue, s.cost)}});
  }
  return out;
}

// Totals over the active products. The counts overlap: a product with stock 0 and reorder level 5
// is both low and out.
struct StockState {
  int64_t low = 0, out = 0, products = 0, atCost = 0, atPrice = 0;
};

StockState stockState(Querier& q) {
  StockState s;
  q.each("SELECT stock, reorder_level, cost_price, sell_price FROM products WHERE active = 1", {},
         [&](const Row& r) {
           int64_t stock = r.integer(0);
           s.products++;
           if (stock <= r.integer(1)) s.low++;
           if (stock <= 0) s.out++;
           // Stock at or below zero has no value here; a negative count would otherwise lower the
           // totals. A stock of 4 with cost 250 and price 400 adds 1000 and 1600.
           if (stock > 0) {
             s.atCost = moneyAdd(s.atCost, moneyMul(stock, r.integer(2)));
             s.atPrice = moneyAdd(s.atPrice, moneyMul(stock, r.integer(3)));
           }
         });
  return s;
}

// Open tills, with their cash-up figures when those can be computed.
json openShifts(Querier& q) {
  json rows = q.queryMaps(
      "SELECT s.id, s.opened_at, s.opening_float, u.full_name AS cashier FROM shifts s "
      "LEFT JOIN users u ON u.id = s.user_id WHERE s.status = 'open' ORDER BY s.id");
  for (json& r : rows) {
    try {
      // The three figures are set only after this call has succeeded, so a till has all of them or
      // none, and an error in one till does not stop the others.
      ShiftFigures f = shiftSummary(q, r["id"].get<int64_t>());
      r["expected_cash"] = f.expected_cash;
      r["sales_total"] = f.sales_total;
      r["sales_count"] = f.sales_count;
    } catch (const std::exception&) {
      // listed without its figures
    }
  }
  return rows;
}

// The newest voids, cash-ups that were short or over, and stock losses
// since `since`, newest first.
json watch(Querier& q, const std::string& since) {
  // Each of the three queries may fill the whole list by itself, so each fetches up to kWatch
  // rows. At most 36 rows are then merged and cut to the newest 12, and none of those can have
  // been missed by its own query's limit.
  const std::string limit = " LIMIT " + std::to_string(kWatch);
  json rows = json::array();
  for (json& r :
       q.queryMaps("SELECT s.voided_at AS at, s.id AS ref_id, s.receipt_no, s.total AS amount, "
                   "u.full_name AS by_name, s.void_reason AS note FROM sales s "
                   "LEFT JOIN users u ON u.id = s.voided_by "
                   "WHERE s.voided_at IS NOT NULL AND s.voided_at >= ? AND s.status = 'voided' "
                   "ORDER BY s.voided_at DESC, s.id DESC" +
                       limit,
                   {since})) {
    r["kind"] = "void";
    rows.push_back(std::move(r));
  }
  for (json& r : q.queryMaps(
           "SELECT h.closed_at AS at, h.id AS ref_id, NULL AS receipt_no, h.variance AS amount, "
           "u.full_name AS by_name, h.close_note AS note FROM shifts h "
           "LEFT JOIN users u ON u.id = h.user_id "
           "WHERE h.closed_at >= ? AND h.status = 'closed' AND h.variance <> 0 "
           "ORDER BY h.closed_at DESC, h.id DESC" +
               limit,
           {since})) {
    // This kind covers both directions: the query takes every variance other than 0, and the sign
    // of "amount" tells them apart.
    r["kind"] = "cash_short";
    rows.push_back(std::move(r));
  }
  // Of the adjustments and counts, only those that lowered the stock are taken. These rows are
  // built by hand to carry the same members as the voids and cash-ups above.
  q.each(
      "SELECT m.at, m.product_id, m.qty, m.unit_cost, u.full_name, p.name, m.note "
      "FROM stock_movements m LEFT JOIN users u ON u.id = m.user_id "
      "LEFT JOIN products p ON p.id = m.product_id "
      "WHERE m.kind IN ('adjust','count') AND m.at >= ? AND m.qty < 0 "
      "ORDER BY m.at DESC, m.id DESC" +
          limit,
      {since}, [&](const Row& r) {
        // The quantity is negative, and so is the amount below: 3 lost at a unit cost of 250 give
        // "(-3)" in the note and an amount of -750. A missing movement note adds nothing after the
        // brackets.
        std::string note =
            r.text(5) + " (" + std::to_string(r.integer(2)) + ") " + (r.isNull(6) ? "" : r.text(6));
        rows.push_back({{"kind", "stock_loss"},
                        {"at", r.value(0)},
                        {"ref_id", r.value(1)},
                        {"receipt_no", nullptr},
                        {"amount", moneyMul(r.integer(2), r.integer(3))},
                        {"by_name", r.value(4)},
                        {"note", note}});
      });
  // The rows arrive grouped by kind, each group newest first, so the merged list must be sorted
  // before it is cut. The times start with the year, so comparing them as text orders them by
  // time; rows with equal times keep the order voids, cash-ups, losses.
  std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    return a["at"].get<std::string>() > b["at"].get<std::string>();
  });
  if (rows.size() > kWatch) rows.erase(rows.begin() + kWatch, rows.end());
  return rows;
}

}  // namespace

Reply dashboard(Context& ctx, Request& req, const User* user) {
  Pool& db = *ctx.db;
  std::string today = todayStr();
  DayBounds d = dayBounds(today);
  DayBounds yesterday = dayBounds(addDays(today, -1));
  // The first eight characters are "YYYY-MM-", so adding "01" gives the first of the month.
  // Expenses are compared by this plain date, sales and stock movements by the time below.
  std::string monthFirst = today.substr(0, 8) + "01";
  std::string monthStart = monthFirst + " 00:00:00";

  // The month's figures run from its first day to the end of today, not to the end of the month.
  SalesTotals month = salesBetween(db, monthStart, d.end);
  LossAndGain stock = lossAndGain(db, monthStart, d.end);
  int64_t expenses = db.queryInt(
      "SELECT sum(amount) FROM expenses WHERE deleted_at IS NULL AND spent_on >= ? AND "
      "spent_on <= ?",
      {monthFirst, today});
  // Profit 1000, stock gain 50, expenses 300 and stock loss 20 give 1000 + 50 - 300 - 20 = 730.
  int64_t netProfit = moneySub(moneySub(moneyAdd(month.profit, stock.gain), expenses), stock.loss);
  StockState s = stockState(db);

  // The daily series starts 13 days back and so covers 14 days with today; the best sellers start
  // 6 days back and cover 7. The watch list instead reaches back exactly 168 hours from now, so it
  // can begin in the middle of a day.
  return json{
      {"today", salesBetween(db, d.start, d.end)},
      {"yesterday", salesBetween(db, yesterday.start, yesterday.end)},
      {"month", month},
      {"month_expenses", expenses},
      {"month_stock_loss", stock.loss},
      {"month_stock_gain", stock.gain},
      {"month_net_profit", netProfit},
      {"series", series(db, addDays(today, -13) + " 00:00:00", d.end)},
      {"hourly", hourly(db, d)},
      {"top", top(db, addDays(today, -6) + " 00:00:00", d.end)},
      {"low_stock", lowStockList(db, LowOrder::kShortfall, kLow)},
      {"low_count", s.low},
      {"out_count", s.out},
      {"stock_value", {{"at_cost", s.atCost}, {"at_price", s.atPrice}, {"products", s.products}}},
      {"open_shifts", openShifts(db)},
      {"watch", watch(db, localTimeStr(clockNow() - std::chrono::hours(24 * 7)))},
      {"owed", db.queryInt("SELECT sum(balance) FROM customers WHERE active = 1 AND balance > 0")},
      {"last_backup", lastBackupTime(ctx.dataDir)},
  };
}

}  // namespace zemora
