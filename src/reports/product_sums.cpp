#include "reports/product_sums.h"

#include <algorithm>
#include <unordered_map>

#include "util/money.h"

namespace zemora {
namespace {

// Product ids are small and dense, so a year's lines (hundreds of thousands)
// are summed into an array indexed by id, a map taking any id beyond it.
constexpr int64_t kDenseIds = 1 << 17;

struct Sum {
  ProductSum s;
  int64_t lastSale = 0;  // the lines come in sale order: a new id is a new receipt

  void add(const SaleLine& l) {
    s.qty = moneyAdd(s.qty, moneyMul(l.qty, l.packQty));
    s.revenue = moneyAdd(s.revenue, l.lineTotal);
    s.cost = moneyAdd(s.cost, moneyMul(l.qty, l.unitCost));
    if (lastSale != l.saleId) {
      lastSale = l.saleId;
      s.receipts++;
    }
  }
};

}  // namespace

std::vector<ProductSum> sumByProduct(Querier& q, LineSpan& span) {
  int64_t maxId = q.queryInt("SELECT max(id) FROM products");
  std::vector<Sum> dense(static_cast<size_t>(std::clamp<int64_t>(maxId + 1, 0, kDenseIds)));
  std::unordered_map<int64_t, Sum> sparse;
  span.eachLine(q, [&](const SaleLine& l) {
    if (l.productId >= 0 && static_cast<uint64_t>(l.productId) < dense.size())
      dense[static_cast<size_t>(l.productId)].add(l);
    else
      sparse[l.productId].add(l);
  });

  // Room for them all at once: a list grown step by step is copied at each
  // step, into memory the system has to hand over page by page each time.
  size_t sold = sparse.size();
  for (const Sum& d : dense) sold += d.s.receipts != 0;
  std::vector<ProductSum> out;
  out.reserve(sold);
  for (size_t id = 0; id < dense.size(); ++id) {
    if (dense[id].s.receipts == 0) continue;
    out.push_back(dense[id].s);
    out.back().productId = static_cast<int64_t>(id);
  }
  std::vector<int64_t> beyond;
  for (const auto& [id, sum] : sparse) beyond.push_back(id);
  std::sort(beyond.begin(), beyond.end());
  for (int64_t id : beyond) {
    out.push_back(sparse[id].s);
    out.back().productId = id;
  }
  return out;
}

}  // namespace zemora
