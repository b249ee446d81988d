// GET /api/reports/products: sales by product and by category over a range
// of days. A year holds hundreds of thousands of lines, so they are summed
// in one pass over their span of sale ids and the answer is written as text.
#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "api/helpers.h"
#include "app/app.h"
#include "reports/handlers.h"
#include "reports/json_object.h"
#include "reports/product_sums.h"
#include "util/money.h"

namespace zemora {
namespace {

struct ProductInfo {
  std::string name, unit;
  std::optional<std::string> category;
  int64_t stock = 0;
};

struct CategorySum {
  int64_t qty = 0, revenue = 0, profit = 0;
};

}  // namespace

Reply productReport(App& app, Request& req, const User* user) {
  DateRange r = dateRange(req);
  Pool& db = *app.db;
  LineSpan span = spanOf(db, r.start, r.end);
  std::vector<ProductSum> sums = sumByProduct(db, span);

  std::unordered_map<int64_t, ProductInfo> info;
  info.reserve(sums.size());
  for (const ProductSum& s : sums) info.emplace(s.productId, ProductInfo{});
  db.each(
      "SELECT p.id, p.name, p.unit, c.name, p.stock FROM products p "
      "LEFT JOIN categories c ON c.id = p.category_id",
      {}, [&](const Row& row) {
        auto it = info.find(row.integer(0));
        if (it == info.end()) return;
        it->second.name = row.text(1);
        it->second.unit = row.text(2);
        if (!row.isNull(3)) it->second.category = row.text(3);
        it->second.stock = row.integer(4);
      });

  std::stable_sort(sums.begin(), sums.end(), [&](const ProductSum& a, const ProductSum& b) {
    if (a.revenue != b.revenue) return a.revenue > b.revenue;
    return a.productId < b.productId;
  });

  std::map<std::string, CategorySum> byCategory;
  std::string products = "[";
  products.reserve(sums.size() * 200);
  for (const ProductSum& s : sums) {
    const ProductInfo& p = info[s.productId];
    int64_t profit = moneySub(s.revenue, s.cost);
    CategorySum& c = byCategory[p.category.value_or("Uncategorised")];
    c.qty = moneyAdd(c.qty, s.qty);
    c.revenue = moneyAdd(c.revenue, s.revenue);
    c.profit = moneyAdd(c.profit, profit);

    if (products.size() > 1) products += ',';
    JSONObject(products)
        .textOrNull("category", p.category ? &*p.category : nullptr)
        .num("cost", s.cost)
        .text("name", p.name)
        .num("product_id", s.productId)
        .num("profit", profit)
        .num("qty", s.qty)
        .num("receipts", s.receipts)
        .num("revenue", s.revenue)
        .num("stock", p.stock)
        .text("unit", p.unit)
        .close();
  }
  products += ']';

  std::vector<std::pair<std::string, CategorySum>> cats(byCategory.begin(), byCategory.end());
  std::stable_sort(cats.begin(), cats.end(), [](const auto& a, const auto& b) {
    return a.second.revenue > b.second.revenue;
  });
  std::string categories = "[";
  for (const auto& [name, c] : cats) {
    if (categories.size() > 1) categories += ',';
    JSONObject(categories)
        .text("category", name)
        .num("profit", c.profit)
        .num("qty", c.qty)
        .num("revenue", c.revenue)
        .close();
  }
  categories += ']';

  std::string out;
  JSONObject(out)
      .raw("categories", categories)
      .text("from", r.firstDay)
      .raw("products", products)
      .text("to", r.lastDay)
      .close();
  writeJSONText(req.res, std::move(out));
  return Reply::written();
}

}  // namespace zemora
