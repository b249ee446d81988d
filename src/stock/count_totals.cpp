/*
 * Adds counted items into running totals and turns them into JSON; surplus and shortage are kept
 * apart, so they never cancel out.
 */
#include "stock/count_totals.h"

#include "util/money.h"

namespace zemora {

int64_t addCounted(CountTotals& t, int64_t expected, int64_t counted, int64_t unitCost,
                   int64_t unitPrice) {
  int64_t diff = moneySub(counted, expected);
  t.counted = moneyAdd(t.counted, 1);
  if (diff == 0) return 0;
  t.changed = moneyAdd(t.changed, 1);
  // With 10 expected, 7 counted, cost 200 and price 350, the short side gains 3 pieces, 600 at
  // cost and 1050 at retail. A surplus has no retail total.
  if (diff > 0) {
    t.overQty = moneyAdd(t.overQty, diff);
    t.overCost = moneyAdd(t.overCost, moneyMul(diff, unitCost));
  } else {
    int64_t missing = moneySub(expected, counted);
    t.shortQty = moneyAdd(t.shortQty, missing);
    t.shortCost = moneyAdd(t.shortCost, moneyMul(missing, unitCost));
    t.shortRetail = moneyAdd(t.shortRetail, moneyMul(missing, unitPrice));
  }
  return diff;
}

json totalsJSON(const CountTotals& t) {
  return {{"counted", t.counted},         {"changed", t.changed},    {"over_qty", t.overQty},
          {"over_cost", t.overCost},      {"short_qty", t.shortQty}, {"short_cost", t.shortCost},
          {"short_retail", t.shortRetail}};
}

}  // namespace zemora
