/*
 * Sums the completed sales of a window into one set of totals. A single pass over the sales feeds
 * both the running sums and a LineSpan, which afterwards supplies the item count from the sale
 * lines.
 */
#include "reports/sales_totals.h"

#include "util/money.h"

namespace zemora {

void to_json(nlohmann::json& j, const SalesTotals& t) {
  j = {{"count", t.count}, {"gross", t.gross},   {"discount", t.discount}, {"net", t.net},
       {"cost", t.cost},   {"profit", t.profit}, {"cash", t.cash},         {"momo", t.momo},
       {"card", t.card},   {"credit", t.credit}, {"items", t.items}};
}

void addSale(SalesTotals& t, const SaleRow& s) {
  t.count++;
  t.gross = moneyAdd(t.gross, s.subtotal);
  t.discount = moneyAdd(t.discount, s.discount);
  t.net = moneyAdd(t.net, s.total);
  t.cost = moneyAdd(t.cost, s.cost);
  t.profit = moneySub(t.net, t.cost);
  t.cash = moneyAdd(t.cash, s.cash);
  t.momo = moneyAdd(t.momo, s.momo);
  t.card = moneyAdd(t.card, s.card);
  t.credit = moneyAdd(t.credit, s.credit);
}

SalesTotals salesBetween(Querier& q, const std::string& start, const std::string& end) {
  SalesTotals t;
  LineSpan span(start, end);
  eachSale(q, start, end, [&](const SaleRow& s) {
    // Voided sales go in too: the span must know which ids to skip and whether its id range is
    // full.
    span.add(s);
    if (s.completed) addSale(t, s);
  });
  t.items = span.sumQty(q);
  return t;
}

}  // namespace zemora
