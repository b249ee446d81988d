#include "reports/product_sums.h"

#include <algorithm>
#include <unordered_map>

#include "util/money.h"

namespace zemora {

std::vector<ProductSum> sumByProduct(querier& q, LineSpan& span) {
  // A year holds hundreds of thousands of lines: products find their slot
  // through a plain array indexed by id (ids are small and dense), with a
  // map for any id beyond it.
  int64_t maxId = q.queryInt("SELECT max(id) FROM products");
  std::vector<int32_t> slotById(static_cast<size_t>(std::clamp<int64_t>(maxId + 1, 0, 1 << 20)),
                                -1);
  std::unordered_map<int64_t, int32_t> slotByBigId;
  std::vector<ProductSum> sums;
  std::vector<int64_t> lastSale;

  span.eachLine(q, [&](const SaleLine& l) {
    int32_t* slot;
    if (l.productId >= 0 && static_cast<size_t>(l.productId) < slotById.size())
      slot = &slotById[static_cast<size_t>(l.productId)];
    else
      slot = &slotByBigId.try_emplace(l.productId, -1).first->second;
    if (*slot < 0) {
      *slot = static_cast<int32_t>(sums.size());
      sums.push_back({l.productId});
      lastSale.push_back(0);
    }
    ProductSum& s = sums[*slot];
    s.qty = moneyAdd(s.qty, moneyMul(l.qty, l.packQty));
    s.revenue = moneyAdd(s.revenue, l.lineTotal);
    s.cost = moneyAdd(s.cost, moneyMul(l.qty, l.unitCost));
    // The lines come in sale order, so a product's lines of one sale follow
    // each other in its own sequence.
    if (lastSale[*slot] != l.saleId) {
      lastSale[*slot] = l.saleId;
      s.receipts++;
    }
  });
  return sums;
}

}  // namespace zemora
