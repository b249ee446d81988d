/*
 * Rounds quotients in whole numbers: (2a + b) / 2b is a / b to the nearest, halves up.
 */
#include "stock/delivery_cost.h"

#include "util/money.h"

namespace zemora {

int64_t pieceCost(int64_t packCost, int64_t perPack) {
  // A pack of 4 costing 10 gives (20 + 4) / 8 = 3, up from 2.5.
  return moneyAdd(moneyMul(2, packCost), perPack) / moneyMul(2, perPack);
}

int64_t averageCost(int64_t stock, int64_t oldCost, int64_t qty, int64_t cost) {
  if (stock <= 0) return cost;
  int64_t pieces = moneyAdd(stock, qty);
  int64_t worth = moneyAdd(moneyMul(stock, oldCost), moneyMul(qty, cost));
  return moneyAdd(pieces, moneyMul(2, worth)) / moneyMul(2, pieces);
}

}  // namespace zemora
