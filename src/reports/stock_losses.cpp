/*
 * Reads the adjustments and counts of a window and values them at their stored unit cost.
 * eachLossOrGain streams the rows in time order, lossAndGain folds them into two totals, and
 * lossesByReason groups the losses alone. Both value a movement the same way, so a window's
 * amounts by reason add up to its loss total.
 */
#include "reports/stock_losses.h"

#include <algorithm>
#include <map>

#include "util/money.h"

namespace zemora {

void eachLossOrGain(Querier& q, const std::string& start, const std::string& end,
                    const std::function<void(const LossMove&)>& fn) {
  // The condition on kind is written exactly as the partial index
  // stock_movements_losses has it, so that the index serves.
  LossMove m;
  q.each(
      "SELECT at, kind, ref_type, qty, unit_cost FROM stock_movements "
      "WHERE kind IN ('adjust','count') AND at >= ? AND at < ? ORDER BY at, id",
      {start, end}, [&](const Row& r) {
        m.at = r.textView(0);
        m.kind = r.textView(1);
        // A NULL becomes an empty view, which lossesByReason files under "adjust" for an
        // adjustment.
        m.refType = r.isNull(2) ? std::string_view() : r.textView(2);
        m.qty = r.integer(3);
        m.unitCost = r.integer(4);
        fn(m);
      });
}

void LossAndGain::add(const LossMove& m) {
  int64_t value = moneyMul(m.qty, m.unitCost);
  // The value carries the sign of qty, so subtracting it makes the loss grow: -3 pieces at 200
  // give -600, which adds 600. A qty of 0 changes neither total.
  if (m.qty < 0) loss = moneySub(loss, value);
  if (m.qty > 0) gain = moneyAdd(gain, value);
}

LossAndGain lossAndGain(Querier& q, const std::string& start, const std::string& end) {
  LossAndGain out;
  eachLossOrGain(q, start, end, [&](const LossMove& m) { out.add(m); });
  return out;
}

nlohmann::json lossesByReason(Querier& q, const std::string& start, const std::string& end) {
  struct Sum {
    int64_t amount = 0, qty = 0;
  };
  std::map<std::string, Sum> byReason;
  eachLossOrGain(q, start, end, [&](const LossMove& m) {
    if (m.qty >= 0) return;
    std::string reason = m.kind == "count"   ? "Stock count shortages"
                         : m.refType.empty() ? "adjust"
                                             : std::string(m.refType);
    Sum& s = byReason[reason];
    s.amount = moneySub(s.amount, moneyMul(m.qty, m.unitCost));
    s.qty = moneySub(s.qty, m.qty);
  });
  std::vector<std::pair<std::string, Sum>> rows(byReason.begin(), byReason.end());
  // The map hands over the reasons in text order, and the stable sort keeps that order for equal
  // amounts.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second.amount > b.second.amount; });
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [reason, s] : rows)
    out.push_back({{"reason", reason}, {"amount", s.amount}, {"qty", s.qty}});
  return out;
}

}  // namespace zemora
