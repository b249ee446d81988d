// GET /api/products: the back office's lists, read whole with no row limit. The answer is written
// straight from the rows (one query for the products, one for all their packs) instead of building
// json values first.
#include <algorithm>
#include <optional>

#include "api/helpers.h"
#include "api/json_text.h"
#include "catalogue/name_order.h"
#include "catalogue/products.h"
#include "store/context.h"
#include "util/text.h"

namespace zemora {
namespace {

// Columns in the order of their keys, as every JSON object is written.
const char* kListColumns =
    "p.active, p.barcode, c.name AS category, p.category_id, %sp.id, p.name, p.reorder_level, "
    "p.sell_price, p.stock, p.unit, p.updated_at";

// The most rows "limit" gives.
constexpr int64_t kMostFirstRows = 1000;

// Every active pack, largest first, as writePackObject reads it; %s narrows
// it to some products.
const char* kPackQuery =
    "SELECT product_id, barcode, id, name, qty, sell_price FROM product_packs "
    "WHERE active = 1%s ORDER BY product_id, qty DESC, id";

// One pack as its JSON object, from a row of product_id, barcode, id, name,
// qty, sell_price.
void writePackObject(std::string& s, const Row& r) {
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
}

}  // namespace

PackTexts activePackTexts(Querier& q) {
  return PackTexts(q, strf(kPackQuery, ""), writePackObject);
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
  const std::string from =
      " FROM products p LEFT JOIN categories c ON c.id = p.category_id" + where;
  std::string sql = "SELECT " + strf(kListColumns, IsAdmin(user) ? "p.cost_price, " : "") + from;
  // "limit": only the first rows in name order, which the name index gives
  // at once, for a screen to show while the whole list is on its way. The
  // whole list is read in id order and put in name order below (see
  // name_order.h).
  int64_t firstRows = std::min<int64_t>(qInt(req, "limit", 0), kMostFirstRows);
  Pool& db = *ctx.db;
  std::optional<PackTexts> packs;
  if (firstRows > 0) {
    // Only those rows' packs, rather than every pack in the shop.
    const std::string order = " ORDER BY p.name COLLATE NOCASE, p.id LIMIT ?";
    args.push_back(firstRows);
    sql += order;
    packs.emplace(
        db, strf(kPackQuery, (" AND product_id IN (SELECT p.id" + from + order + ")").c_str()),
        writePackObject, args);
  } else {
    sql += " ORDER BY p.id";
    packs.emplace(activePackTexts(db));
  }
  // Room for the rows asked for: the whole table, or the first few.
  int64_t expected = firstRows > 0 ? firstRows : db.queryInt("SELECT count(*) FROM products");
  RowsByName rows(static_cast<size_t>(expected), 400);
  std::vector<std::string> keys;  // `"name":` for each column
  int packsBefore = 0;            // the column that "packs" is written before
  int idCol = 0;
  int nameCol = 0;
  db.each(sql, args, [&](const Row& r) {
    if (keys.empty()) {
      packsBefore = r.columns();
      for (int i = 0; i < r.columns(); ++i) {
        std::string name = r.name(i);
        if (packsBefore == r.columns() && name > "packs") packsBefore = i;
        if (name == "id") idCol = i;
        if (name == "name") nameCol = i;
        keys.push_back("\"" + name + "\":");
      }
    }
    int64_t id = r.integer(idCol);
    std::string& out = rows.begin(r.isNull(nameCol) ? std::string_view() : r.textView(nameCol), id);
    out += '{';
    auto writePacks = [&] {
      out += "\"packs\":[";
      out += packs->of(id);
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
  std::string out = "[";
  rows.writeTo(out);
  out += ']';
  writeJSONText(req.res, std::move(out));
  return Reply::written();
}

}  // namespace zemora
