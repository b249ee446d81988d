// GET /api/reports/products: sales by product and by category over a range
// of days. A year holds hundreds of thousands of lines, so they are summed
// in one pass over their span of sale ids, and the answer (megabytes) is
// written as text.
#include <algorithm>
#include <map>
#include <numeric>

#include "api/helpers.h"
#include "api/json_text.h"
#include "reports/handlers.h"
#include "reports/json_object.h"
#include "reports/product_sums.h"
#include "store/context.h"
#include "util/money.h"

namespace zemora {
namespace {

struct CategorySum {
  int64_t qty = 0, revenue = 0, profit = 0;
};

// What the answer shows of a sold product besides its sums: the texts lie
// in one shared buffer.
struct Shown {
  size_t name = 0, nameLen = 0, unit = 0, unitLen = 0;
  int64_t category = 0;  // 0: none
  int64_t stock = 0;
};

}  // namespace

Reply productReport(Context& ctx, Request& req, const User* user) {
  DateRange r = dateRange(req);
  Pool& db = *ctx.db;
  LineSpan span = spanOf(db, r.start, r.end);
  std::vector<ProductSum> sums = sumByProduct(db, span);

  // The products come in id order and so do the sums: walk both together.
  std::vector<Shown> shown(sums.size());
  std::string texts;
  size_t k = 0;
  db.each("SELECT id, name, unit, category_id, stock FROM products ORDER BY id", {},
          [&](const Row& row) {
            int64_t id = row.integer(0);
            while (k < sums.size() && sums[k].productId < id) ++k;
            if (k == sums.size() || sums[k].productId != id) return;
            Shown& s = shown[k];
            std::string_view name = row.textView(1), unit = row.textView(2);
            s.name = texts.size();
            s.nameLen = name.size();
            texts += name;
            s.unit = texts.size();
            s.unitLen = unit.size();
            texts += unit;
            s.category = row.isNull(3) ? 0 : row.integer(3);
            s.stock = row.integer(4);
          });
  std::map<int64_t, std::string> categoryNames;
  db.each("SELECT id, name FROM categories", {},
          [&](const Row& row) { categoryNames[row.integer(0)] = row.text(1); });
  auto categoryOf = [&](const Shown& s) -> const std::string* {
    auto it = categoryNames.find(s.category);
    return it == categoryNames.end() ? nullptr : &it->second;
  };

  std::map<std::string, CategorySum> byCategory;
  for (size_t i = 0; i < sums.size(); ++i) {
    const std::string* name = categoryOf(shown[i]);
    CategorySum& c = byCategory[name ? *name : "Uncategorised"];
    c.qty = moneyAdd(c.qty, sums[i].qty);
    c.revenue = moneyAdd(c.revenue, sums[i].revenue);
    c.profit = moneyAdd(c.profit, moneySub(sums[i].revenue, sums[i].cost));
  }
  std::vector<std::pair<std::string, CategorySum>> cats(byCategory.begin(), byCategory.end());
  std::stable_sort(cats.begin(), cats.end(), [](const auto& a, const auto& b) {
    return a.second.revenue > b.second.revenue;
  });

  std::vector<size_t> order(sums.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return sums[a].revenue > sums[b].revenue;  // ties stay in product id order
  });

  // {"categories":[...],"from":...,"products":[...],"to":...}, keys in order.
  std::string out = "{\"categories\":[";
  out.reserve(256 + cats.size() * 100 + sums.size() * 160 + texts.size() * 2);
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
  for (size_t n = 0; n < order.size(); ++n) {
    const ProductSum& s = sums[order[n]];
    const Shown& p = shown[order[n]];
    if (n) out += ',';
    JSONObject(out)
        .textOrNull("category", categoryOf(p))
        .num("cost", s.cost)
        .text("name", std::string_view(texts).substr(p.name, p.nameLen))
        .num("product_id", s.productId)
        .num("profit", moneySub(s.revenue, s.cost))
        .num("qty", s.qty)
        .num("receipts", s.receipts)
        .num("revenue", s.revenue)
        .num("stock", p.stock)
        .text("unit", std::string_view(texts).substr(p.unit, p.unitLen))
        .close();
  }
  out += "],\"to\":";
  appendJSONString(out, r.lastDay);
  out += '}';
  writeJSONText(req.res, std::move(out));
  return Reply::written();
}

}  // namespace zemora
