// GET /api/till/products: every till reads the whole list when it opens,
// every two minutes and after every sale. Only what the till uses is sent,
// each product as an array in the order of "fields" (packs in the order of
// "pack_fields"), so the answer is a third of the full list's size and
// quicker to write, send and read.
#include "catalogue/till_feed.h"

#include <unordered_map>

#include "api/json_text.h"
#include "store/context.h"

namespace zemora {
namespace {

// Each active pack as the JSON array inside its product's packs array,
// largest first, keyed by product id.
std::unordered_map<int64_t, std::string> packRows(Querier& q) {
  std::unordered_map<int64_t, std::string> out;
  q.each(
      "SELECT product_id, id, name, qty, sell_price, barcode FROM product_packs "
      "WHERE active = 1 ORDER BY product_id, qty DESC, id",
      {}, [&](const Row& r) {
        std::string& s = out[r.integer(0)];
        if (!s.empty()) s += ',';
        s += '[';
        for (int i = 1; i <= 4; ++i) {
          appendJSONColumn(s, r, i);
          s += ',';
        }
        appendJSONString(s, r.isNull(5) ? std::string_view() : r.textView(5));
        s += ']';
      });
  return out;
}

}  // namespace

Reply tillProducts(Context& ctx, Request& req, const User*) {
  Pool& db = *ctx.db;
  auto packs = packRows(db);
  std::string out;
  out.reserve(1 << 16);
  out +=
      "{\"fields\":[\"id\",\"name\",\"barcode\",\"category\",\"unit\",\"sell_price\",\"stock\","
      "\"reorder_level\",\"packs\"],"
      "\"pack_fields\":[\"id\",\"name\",\"qty\",\"sell_price\",\"barcode\"],\"rows\":[";
  bool first = true;
  db.each(
      "SELECT p.id, p.name, p.barcode, c.name, p.unit, p.sell_price, p.stock, p.reorder_level "
      "FROM products p LEFT JOIN categories c ON c.id = p.category_id WHERE p.active = 1 "
      "ORDER BY p.name COLLATE NOCASE, p.id",
      {}, [&](const Row& r) {
        out += first ? "[" : ",[";
        first = false;
        for (int i = 0; i < r.columns(); ++i) {
          appendJSONColumn(out, r, i);
          out += ',';
        }
        out += '[';
        if (auto it = packs.find(r.integer(0)); it != packs.end()) out += it->second;
        out += "]]";
      });
  out += "]}";
  writeJSONText(req.res, std::move(out));
  return Reply::written();
}

}  // namespace zemora
