// GET /api/reports/products: sales by product and by category over a range
// of days. A year holds hundreds of thousands of lines, so they are summed
// in one pass over their span of sale ids and the answer is written as text.
#include <algorithm>
#include <map>

#include "api/helpers.h"
#include "app/app.h"
#include "reports/handlers.h"
#include "reports/json_object.h"
#include "reports/product_sums.h"
#include "util/money.h"

namespace zemora {
namespace {

struct CategorySum {
  int64_t qty = 0, revenue = 0, profit = 0;
};

// A sold product's row, written as text once its name and stock are known.
struct ProductRow {
  const ProductSum* sum;
  std::string text;
};

}  // namespace

Reply productReport(App& app, Request& req, const User* user) {
  DateRange r = dateRange(req);
  Pool& db = *app.db;
  LineSpan span = spanOf(db, r.start, r.end);
  std::vector<ProductSum> sums = sumByProduct(db, span);

  // The products come in id order and so do the sums: walk both together.
  std::vector<ProductRow> rows;
  rows.reserve(sums.size());
  std::map<std::string, CategorySum, std::less<>> byCategory;
  size_t k = 0;
  db.each(
      "SELECT p.id, p.name, p.unit, c.name, p.stock FROM products p "
      "LEFT JOIN categories c ON c.id = p.category_id ORDER BY p.id",
      {}, [&](const Row& row) {
        int64_t id = row.integer(0);
        while (k < sums.size() && sums[k].productId < id) ++k;
        if (k == sums.size() || sums[k].productId != id) return;
        const ProductSum& s = sums[k];
        int64_t profit = moneySub(s.revenue, s.cost);
        std::string_view category = row.isNull(3) ? "Uncategorised" : row.textView(3);
        auto c = byCategory.find(category);
        if (c == byCategory.end()) c = byCategory.emplace(std::string(category), CategorySum{}).first;
        c->second.qty = moneyAdd(c->second.qty, s.qty);
        c->second.revenue = moneyAdd(c->second.revenue, s.revenue);
        c->second.profit = moneyAdd(c->second.profit, profit);

        ProductRow& out = rows.emplace_back(ProductRow{&s, {}});
        out.text.reserve(200);
        JSONObject o(out.text);
        if (row.isNull(3))
          o.raw("category", "null");
        else
          o.text("category", row.textView(3));
        o.num("cost", s.cost)
            .text("name", row.textView(1))
            .num("product_id", id)
            .num("profit", profit)
            .num("qty", s.qty)
            .num("receipts", s.receipts)
            .num("revenue", s.revenue)
            .num("stock", row.integer(4))
            .text("unit", row.textView(2))
            .close();
      });

  std::stable_sort(rows.begin(), rows.end(), [](const ProductRow& a, const ProductRow& b) {
    if (a.sum->revenue != b.sum->revenue) return a.sum->revenue > b.sum->revenue;
    return a.sum->productId < b.sum->productId;
  });
  std::vector<std::pair<std::string, CategorySum>> cats(byCategory.begin(), byCategory.end());
  std::stable_sort(cats.begin(), cats.end(), [](const auto& a, const auto& b) {
    return a.second.revenue > b.second.revenue;
  });

  // {"categories":[...],"from":...,"products":[...],"to":...}, keys in order.
  std::string out = "{\"categories\":[";
  size_t size = out.size() + 200 + cats.size() * 100;
  for (const ProductRow& p : rows) size += p.text.size() + 1;
  out.reserve(size);
  for (size_t i = 0; i < cats.size(); ++i) {
    if (i) out += ',';
    JSONObject(out)
        .text("category", cats[i].first)
        .num("profit", cats[i].second.profit)
        .num("qty", cats[i].second.qty)
        .num("revenue", cats[i].second.revenue)
        .close();
  }
  out += "],\"from\":";
  appendJSONString(out, r.firstDay);
  out += ",\"products\":[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ',';
    out += rows[i].text;
  }
  out += "],\"to\":";
  appendJSONString(out, r.lastDay);
  out += '}';
  writeJSONText(req.res, std::move(out));
  return Reply::written();
}

}  // namespace zemora
