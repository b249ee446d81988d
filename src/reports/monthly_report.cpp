// GET /api/reports/monthly: figures per calendar month, up to three years.
#include <vector>

#include "reports/handlers.h"
#include "reports/periods.h"
#include "reports/sales_totals.h"
#include "reports/stock_losses.h"
#include "store/context.h"
#include "util/money.h"
#include "util/text.h"

namespace zemora {
namespace {

struct Month {
  std::string name;  // YYYY-MM
  SalesTotals sales;
  int64_t expenses = 0;
  LossAndGain stock;
};

// "months": a whole number from 1 to 36; anything else means 12.
int monthCount(const Request& req) {
  auto n = parseInt64(req.query("months"));
  return n && *n >= 1 && *n <= 36 ? static_cast<int>(*n) : 12;
}

}  // namespace

Reply monthlyReport(Context& ctx, Request& req, const User* user) {
  Pool& db = *ctx.db;
  int count = monthCount(req);
  std::string current = todayStr().substr(0, 7);
  std::vector<Month> months(count);
  for (int i = 0; i < count; ++i) months[i].name = addMonths(current, i - (count - 1));
  std::string start = months.front().name + "-01 00:00:00";
  std::string end = addMonths(current, 1) + "-01 00:00:00";

  // One aggregate per month over the covering index: summing inside SQLite
  // is cheaper than reading three years of sales row by row. SQLite's sum()
  // refuses to overflow. The cash, gross and profit figures follow from
  // these (every sale's parts add up to its total).
  for (Month& m : months) {
    std::string from = m.name + "-01 00:00:00", to = addMonths(m.name, 1) + "-01 00:00:00";
    db.each(
        "SELECT count(*), sum(total), sum(discount), sum(cost_total), sum(paid_momo), "
        "sum(paid_card), sum(paid_credit) FROM sales WHERE created_at >= ? AND created_at < ? "
        "AND status = 'completed'",
        {from, to}, [&](const Row& r) {
          SalesTotals& t = m.sales;
          t.count = r.integer(0);
          t.net = r.integer(1);
          t.discount = r.integer(2);
          t.cost = r.integer(3);
          t.momo = r.integer(4);
          t.card = r.integer(5);
          t.credit = r.integer(6);
          t.gross = moneyAdd(t.net, t.discount);
          t.profit = moneySub(t.net, t.cost);
          t.cash = moneySub(moneySub(moneySub(t.net, t.momo), t.card), t.credit);
        });
  }

  // Movements come in time order, so each belongs to the month it names or
  // a later one.
  auto monthOf = [&](std::string_view at, size_t& i) -> Month* {
    while (i < months.size() && at.substr(0, 7) != months[i].name) ++i;
    return i < months.size() ? &months[i] : nullptr;
  };
  size_t i = 0;
  eachLossOrGain(db, start, end, [&](const LossMove& mv) {
    if (Month* m = monthOf(mv.at, i)) m->stock.add(mv);
  });
  db.each(
      "SELECT substr(spent_on, 1, 7) AS month, sum(amount) FROM expenses "
      "WHERE deleted_at IS NULL AND spent_on >= ? AND spent_on < ? GROUP BY month",
      {start.substr(0, 10), end.substr(0, 10)}, [&](const Row& r) {
        for (Month& m : months)
          if (m.name == r.textView(0)) m.expenses = r.integer(1);
      });

  json rows = json::array();
  for (const Month& m : months) {
    const SalesTotals& t = m.sales;
    rows.push_back({
        {"month", m.name},
        {"receipts", t.count},
        {"net_sales", t.net},
        {"discount", t.discount},
        {"cost", t.cost},
        {"gross_profit", t.profit},
        {"cash", t.cash},
        {"momo", t.momo},
        {"card", t.card},
        {"credit", t.credit},
        {"expenses", m.expenses},
        {"stock_losses", moneySub(m.stock.loss, m.stock.gain)},
        {"net_profit",
         moneySub(moneySub(moneyAdd(t.profit, m.stock.gain), m.expenses), m.stock.loss)},
    });
  }
  return json{{"months", std::move(rows)}};
}

}  // namespace zemora
