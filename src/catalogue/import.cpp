#include "catalogue/import.h"

#include <optional>
#include <string>
#include <vector>

#include "api/error.h"
#include "api/helpers.h"
#include "app/app.h"
#include "backup/exports.h"
#include "catalogue/category.h"
#include "catalogue/price_log.h"
#include "catalogue/stock_move.h"
#include "store/audit.h"
#include "store/clock.h"
#include "util/text.h"

namespace zemora {
namespace {

struct ImportRow {
  std::string name, barcode, category, unit;
  std::optional<int64_t> cost, sell, stock, reorder;
};

struct Counts {
  int64_t created = 0, updated = 0, skipped = 0;
  json problems = json::array();
};

// A member that may be absent or null, which is not the same as 0.
std::optional<int64_t> optionalMember(const json& row, const char* key, bool money) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return std::nullopt;
  return money ? jsonMoney(row, key) : jsonQty(row, key);
}

std::vector<ImportRow> parseRows(const json& body) {
  // jsonBool and jsonStr refuse a body that is not an object.
  json list = body.is_object() ? body.value("rows", json()) : json();
  if (!list.is_null() && !list.is_array())
    throw apiErr(400, "Invalid request: rows must be a list");
  std::vector<ImportRow> rows;
  if (list.is_null()) return rows;
  rows.reserve(list.size());
  for (const json& r : list) {
    if (!r.is_object()) throw apiErr(400, "Invalid request: each row must be an object");
    rows.push_back(ImportRow{.name = jsonStr(r, "name"),
                             .barcode = jsonStr(r, "barcode"),
                             .category = jsonStr(r, "category"),
                             .unit = jsonStr(r, "unit"),
                             .cost = optionalMember(r, "cost_price", true),
                             .sell = optionalMember(r, "sell_price", true),
                             .stock = optionalMember(r, "stock", false),
                             .reorder = optionalMember(r, "reorder_level", false)});
  }
  return rows;
}

bool uniqueRefusal(const DbError& e) {
  return std::string(e.what()).find("UNIQUE") != std::string::npos;
}

// The product a row stands for: by barcode first (active or not), then by
// name regardless of letter case, an active one before the lowest id. 0 for none.
int64_t matchProduct(Tx& tx, const std::string& barcode, const std::string& name) {
  if (!barcode.empty())
    if (int64_t id = tx.queryInt("SELECT id FROM products WHERE barcode = ?", {barcode})) return id;
  return tx.queryInt(
      "SELECT id FROM products WHERE name = ? COLLATE NOCASE ORDER BY active DESC, id LIMIT 1",
      {name});
}

// Updates a matched product; false when its new barcode is held by another.
bool updateMatched(Tx& tx, const User* user, int64_t id, const ImportRow& r, int64_t category,
                   bool setStock) {
  json cur =
      tx.queryMap("SELECT name, sell_price, cost_price, stock FROM products WHERE id = ?", {id});
  int64_t oldSell = cur["sell_price"].get<int64_t>();
  int64_t oldCost = cur["cost_price"].get<int64_t>();
  int64_t stock = cur["stock"].get<int64_t>();
  // A negative price on an existing product is left out, not refused.
  int64_t sell = r.sell && *r.sell >= 0 ? *r.sell : oldSell;
  int64_t cost = r.cost && *r.cost >= 0 ? *r.cost : oldCost;

  std::string sql =
      "UPDATE products SET sell_price = ?, cost_price = ?, updated_at = ?, active = 1";
  Args args = {sell, cost, nowStr()};
  if (category > 0) {
    sql += ", category_id = ?";
    args.push_back(category);
  }
  if (!r.unit.empty()) {
    sql += ", unit = ?";
    args.push_back(r.unit);
  }
  if (r.reorder && *r.reorder >= 0) {
    sql += ", reorder_level = ?";
    args.push_back(*r.reorder);
  }
  if (!r.barcode.empty()) {
    sql += ", barcode = ?";
    args.push_back(r.barcode);
  }
  sql += " WHERE id = ?";
  args.push_back(id);
  try {
    tx.exec(sql, args);
  } catch (const DbError& e) {
    if (!uniqueRefusal(e)) throw;
    return false;
  }
  if (sell != oldSell || cost != oldCost)
    logPriceChange(tx, user, id, cur["name"].get<std::string>(), oldSell, sell, oldCost, cost,
                   "Imported from file");
  if (setStock && r.stock && *r.stock != stock) {
    int64_t qty = 0;
    if (__builtin_sub_overflow(*r.stock, stock, &qty))
      throw apiErr(400, "That quantity is too large.");
    moveStock(tx, StockMove{.productId = id,
                            .qty = qty,
                            .kind = "adjust",
                            .unitCost = cost,
                            .refType = "",
                            .refId = 0,
                            .userId = user ? user->id : 0,
                            .note = "Set from imported file"});
  }
  return true;
}

// Creates a product for a row; false when its barcode is held by another.
bool createFromRow(Tx& tx, const User* user, const ImportRow& r, int64_t category) {
  int64_t cost = r.cost.value_or(0), sell = r.sell.value_or(0);
  std::string now = nowStr();
  int64_t id = 0;
  try {
    id = tx.insert(
        "INSERT INTO products(name, barcode, category_id, unit, cost_price, sell_price, stock, "
        "reorder_level, created_at, updated_at) VALUES(?,?,?,?,?,?,0,?,?,?)",
        {r.name, r.barcode.empty() ? json(nullptr) : json(r.barcode),
         category > 0 ? json(category) : json(nullptr), r.unit.empty() ? "pc" : r.unit, cost, sell,
         r.reorder.value_or(0), now, now});
  } catch (const DbError& e) {
    if (!uniqueRefusal(e)) throw;
    return false;
  }
  if (r.stock && *r.stock != 0)
    moveStock(tx, StockMove{.productId = id,
                            .qty = *r.stock,
                            .kind = "opening",
                            .unitCost = cost,
                            .refType = "",
                            .refId = 0,
                            .userId = user ? user->id : 0,
                            .note = "Opening stock (import)"});
  return true;
}

void importRow(Tx& tx, const User* user, int rowNo, ImportRow r, bool setStock, Counts& n) {
  r.name = collapseSpaces(r.name);
  if (r.name.size() <= 1) {
    ++n.skipped;
    return;
  }
  r.barcode = trim(r.barcode);
  int64_t id = matchProduct(tx, r.barcode, r.name);
  // Made before the remaining checks: a row skipped below keeps its category.
  int64_t category = categoryID(tx, r.category);
  r.unit = trim(r.unit);
  auto problem = [&](const char* what) {
    n.problems.push_back(strf("Row %d (%s): %s", rowNo, r.name.c_str(), what));
    ++n.skipped;
  };
  if (id > 0) {
    if (!updateMatched(tx, user, id, r, category, setStock)) return problem("barcode already used");
    ++n.updated;
    return;
  }
  if ((r.cost && *r.cost < 0) || (r.sell && *r.sell < 0)) return problem("negative price skipped");
  if (!createFromRow(tx, user, r, category)) return problem("barcode already used");
  ++n.created;
}

}  // namespace

Reply importProducts(App& app, Request& req, const User* user) {
  json body = readJSON(req);
  std::vector<ImportRow> rows = parseRows(body);
  bool setStock = jsonBool(body, "set_stock");
  if (rows.empty()) throw apiErr(400, "The file has no product rows.");
  Counts n = withTx(*app.db, [&](Tx& tx) {
    Counts n;
    // Row 1 of the file holds the column names.
    for (size_t i = 0; i < rows.size(); ++i)
      importRow(tx, user, static_cast<int>(i + 2), std::move(rows[i]), setStock, n);
    audit(tx, user, "product.import", 0, "",
          {{"created", n.created},
           {"updated", n.updated},
           {"skipped", n.skipped},
           {"set_stock", setStock}});
    return n;
  });
  return json{{"created", n.created},
              {"updated", n.updated},
              {"skipped", n.skipped},
              {"problems", n.problems}};
}

Reply productTemplate(App& app, Request&, const User* user) {
  return writeCSV(app, user, "product import template",
                  {"Name", "Barcode", "Category", "Unit", "Cost price", "Selling price", "Stock",
                   "Low-stock level"},
                  {{"Milo 3 in 1 strip", "", "Beverages", "strip", "33.00", "38.00", "12", "3"},
                   {"Ama oats 500g", "", "Cereals", "pack", "11.00", "13.00", "20", "5"}});
}

}  // namespace zemora
