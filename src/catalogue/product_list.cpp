// GET /api/products: read by every till when it opens, every two minutes and
// after every sale, with no row limit. The answer is written straight from
// the rows (one query for the products, one for all their packs) instead of
// building json values first.
#include <unordered_map>

#include "api/helpers.h"
#include "api/json_text.h"
#include "catalogue/products.h"
#include "store/context.h"
#include "util/text.h"

namespace zemora {
namespace {

// Columns in the order of their keys, as every JSON object is written.
const char* kListColumns =
    "p.active, p.barcode, c.name AS category, p.category_id, %sp.id, p.name, p.reorder_level, "
    "p.sell_price, p.stock, p.unit, p.updated_at";

}  // namespace

std::unordered_map<int64_t, std::string> activePackTexts(Querier& q) {
  std::unordered_map<int64_t, std::string> out;
  q.each(
      "SELECT product_id, barcode, id, name, qty, sell_price FROM product_packs "
      "WHERE active = 1 ORDER BY product_id, qty DESC, id",
      {}, [&](const Row& r) {
        std::string& s = out[r.integer(0)];
        if (!s.empty()) s += ',';
        s += "{\"barcode\":";
        appendJSONString(s, r.isNull(1) ? std::string_view() : r.textView(1));
        s += ",\"id\":";
        appendJSONColumn(s, r, 2);
        s += ",\"name\":";
        appendJSONColumn(s, r, 3);
        s += ",\"qty\":";
        appendJSONColumn(s, r, 4);
        s += ",\"sell_price\":";
        appendJSONColumn(s, r, 5);
        s += '}';
      });
  return out;
}

Reply listProducts(Context& ctx, Request& req, const User* user) {
  std::string where;
  Args args;
  auto add = [&](const std::string& cond) {
    where += (where.empty() ? " WHERE " : " AND ") + cond;
  };
  std::string status = req.query("status");
  if (status == "inactive")
    add("p.active = 0");
  else if (status != "all")
    add("p.active = 1");
  if (int64_t cat = qInt(req, "category_id", 0); cat > 0) {
    add("p.category_id = ?");
    args.push_back(cat);
  }
  if (req.query("low") == "1") add("p.stock <= p.reorder_level");
  if (std::string q = trim(req.query("q")); !q.empty()) {
    add("(p.name LIKE '%' || ? || '%' OR p.barcode = ? OR EXISTS (SELECT 1 FROM product_packs k "
        "WHERE k.product_id = p.id AND k.active = 1 AND k.barcode = ?))");
    args.insert(args.end(), {q, q, q});
  }
  std::string sql = "SELECT " + strf(kListColumns, IsAdmin(user) ? "p.cost_price, " : "") +
                    " FROM products p LEFT JOIN categories c ON c.id = p.category_id" + where +
                    " ORDER BY p.name COLLATE NOCASE, p.id";

  Pool& db = *ctx.db;
  auto packs = activePackTexts(db);
  std::string out;
  out.reserve(1 << 16);
  out += '[';
  std::vector<std::string> keys;  // `"name":` for each column
  int packsBefore = 0;            // the column that "packs" is written before
  int idCol = 0;
  bool first = true;
  db.each(sql, args, [&](const Row& r) {
    if (keys.empty()) {
      packsBefore = r.columns();
      for (int i = 0; i < r.columns(); ++i) {
        std::string name = r.name(i);
        if (packsBefore == r.columns() && name > "packs") packsBefore = i;
        if (name == "id") idCol = i;
        keys.push_back("\"" + name + "\":");
      }
    }
    out += first ? "{" : ",{";
    first = false;
    auto writePacks = [&] {
      out += "\"packs\":[";
      auto it = packs.find(r.integer(idCol));
      if (it != packs.end()) out += it->second;
      out += ']';
    };
    for (int i = 0; i < r.columns(); ++i) {
      if (i > 0) out += ',';
      if (i == packsBefore) {
        writePacks();
        out += ',';
      }
      out += keys[i];
      appendJSONColumn(out, r, i);
    }
    if (packsBefore == r.columns()) {
      out += ',';
      writePacks();
    }
    out += '}';
  });
  out += ']';
  writeJSONText(req.res, std::move(out));
  return Reply::written();
}

}  // namespace zemora
