// GET /api/reports/stock: every active product with its stock, values,
// pieces sold in the last 30 days and pack sizes. Written as text: it lists
// the whole catalogue.
#include <unordered_map>

#include "api/json_text.h"
#include "catalogue/products.h"
#include "reports/handlers.h"
#include "reports/json_object.h"
#include "reports/product_sums.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/money.h"

namespace zemora {

Reply stockReport(Context& ctx, Request& req, const User* user) {
  Pool& db = *ctx.db;
  std::string since = localTimeStr(clockNow() - std::chrono::hours(24 * 30));
  // No sale is dated after the end of time; the upper bound only closes the
  // window.
  LineSpan span = spanOf(db, since, dayEndBound("9999-12-31"));
  std::unordered_map<int64_t, int64_t> sold;
  for (const ProductSum& s : sumByProduct(db, span)) sold[s.productId] = s.qty;
  auto packs = activePackTexts(db);

  // {"items":[...]}
  std::string out = "{\"items\":[";
  out.reserve(1 << 20);
  bool first = true;
  db.each(
      "SELECT p.id, p.name, c.name, p.unit, p.stock, p.reorder_level, p.cost_price, "
      "p.sell_price FROM products p LEFT JOIN categories c ON c.id = p.category_id "
      "WHERE p.active = 1 ORDER BY p.name COLLATE NOCASE, p.id",
      {}, [&](const Row& r) {
        int64_t id = r.integer(0), stock = r.integer(4), cost = r.integer(6), price = r.integer(7);
        auto s = sold.find(id);
        if (!first) out += ',';
        first = false;
        JSONObject o(out);
        if (r.isNull(2))
          o.raw("category", "null");
        else
          o.text("category", r.textView(2));
        o.num("cost_price", cost)
            .num("id", id)
            .text("name", r.textView(1))
            .list("packs", packs.of(id))
            .num("reorder_level", r.integer(5))
            .num("sell_price", price)
            .num("sold_30d", s == sold.end() ? 0 : s->second)
            .num("stock", stock)
            .text("unit", r.textView(3))
            .num("value_cost", stock > 0 ? moneyMul(stock, cost) : 0)
            .num("value_price", stock > 0 ? moneyMul(stock, price) : 0)
            .close();
      });
  out += "]}";
  writeJSONText(req.res, std::move(out));
  return Reply::written();
}

}  // namespace zemora
