#include "catalogue/import.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/helpers.h"
#include "backup/exports.h"
#include "catalogue/category.h"
#include "catalogue/price_log.h"
#include "catalogue/product_req.h"
#include "catalogue/stock_move.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/error.h"
#include "util/money.h"
#include "util/text.h"

namespace zemora {
namespace {

struct ImportRow {
  int rowNo = 0;  // as in the file
  std::string name, barcode, category, unit;
  std::optional<int64_t> cost, sell, stock, reorder;
  std::string fault;  // a figure that cannot be taken: the row's problem
};

struct Counts {
  int64_t created = 0, updated = 0, skipped = 0;
  json problems = json::array();
};

// A figure of a row: absent or null leaves it out (which is not 0). A whole
// number past the bound it enters by is the row's problem, not the file's;
// anything but a whole number is a request no client of ours makes.
std::optional<int64_t> rowFigure(const json& row, const char* key, const char* label, bool money,
                                 std::string& fault) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return std::nullopt;
  int64_t bound = money ? kMaxAmount : kMaxCount;
  bool past = false;
  int64_t v = 0;
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    past = true;
  } else {
    v = jsonInt(row, key);
    past = v > bound || v < -bound;
  }
  if (!past) return v;
  if (fault.empty()) fault = std::string(label) + " too large";
  return std::nullopt;
}

std::vector<ImportRow> parseRows(const json& body) {
  // jsonBool and jsonStr refuse a body that is not an object.
  json list = body.is_object() ? body.value("rows", json()) : json();
  if (!list.is_null() && !list.is_array())
    throw ApiError(400, "Invalid request: rows must be a list");
  std::vector<ImportRow> rows;
  if (list.is_null()) return rows;
  rows.reserve(list.size());
  for (const json& r : list) {
    if (!r.is_object()) throw ApiError(400, "Invalid request: each row must be an object");
    ImportRow row{.name = jsonStr(r, "name"),
                  .barcode = jsonStr(r, "barcode"),
                  .category = jsonStr(r, "category"),
                  .unit = jsonStr(r, "unit")};
    // The client numbers rows as the file does (it leaves out blank ones);
    // without a number the first row is row 2, under the headings.
    int64_t at = jsonInt(r, "row");
    row.rowNo =
        at >= 2 && at <= kMaxCount ? static_cast<int>(at) : static_cast<int>(rows.size() + 2);
    row.cost = rowFigure(r, "cost_price", "cost price", true, row.fault);
    row.sell = rowFigure(r, "sell_price", "selling price", true, row.fault);
    row.stock = rowFigure(r, "stock", "stock", false, row.fault);
    row.reorder = rowFigure(r, "reorder_level", "low-stock level", false, row.fault);
    rows.push_back(std::move(row));
  }
  return rows;
}

bool uniqueRefusal(const DbError& e) {
  return std::string(e.what()).find("UNIQUE") != std::string::npos;
}

// A message of the product form as a problem of a row: "the product name is
// too long".
std::string asProblem(std::string msg) {
  if (!msg.empty() && msg.back() == '.') msg.pop_back();
  if (!msg.empty() && msg[0] >= 'A' && msg[0] <= 'Z')
    msg[0] = static_cast<char>(msg[0] - 'A' + 'a');
  return msg;
}

// The name as a problem text shows it: its first 40 characters.
std::string shownName(const std::string& name) {
  constexpr size_t kShown = 40;
  size_t points = 0;
  for (size_t i = 0; i < name.size(); ++i)
    if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && ++points > kShown)
      return name.substr(0, i) + "\xE2\x80\xA6";  // "…"
  return name;
}

// The rules of the product form for the row's texts; the row's prices and
// low-stock level have rules of their own here.
std::optional<std::string> fieldFault(const ImportRow& r) {
  ProductReq p;
  p.name = r.name;
  p.barcode = r.barcode;
  p.unit = r.unit;
  p.category_name = r.category;
  try {
    p.clean();
  } catch (const ApiError& e) {
    return asProblem(e.msg);
  }
  return std::nullopt;
}

// The product and pack that scanning `barcode` finds, when that is an active
// pack: "Milo (Box)".
std::optional<std::string> packHolding(Tx& tx, const std::string& barcode) {
  return tx.queryText(
      "SELECT p.name || ' (' || k.name || ')' FROM product_packs k "
      "JOIN products p ON p.id = k.product_id WHERE k.barcode = ? AND k.active = 1",
      {barcode});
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

// Whether a stock at these prices is worth more than any amount may be.
bool worthTooMuch(int64_t stock, int64_t cost, int64_t sell) {
  try {
    checkWorth(stock, cost, sell);
  } catch (const ApiError&) {
    return true;
  }
  return false;
}

const char* kWorthProblem = "stock worth too much at these prices";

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
  int64_t newStock = setStock && r.stock ? *r.stock : stock;
  if ((sell > oldSell || cost > oldCost || newStock > stock) && worthTooMuch(newStock, cost, sell))
    throw ApiError(400, kWorthProblem);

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
  checkWorthAfterPrices(tx, id, oldSell, sell, oldCost, cost);
  if (sell != oldSell || cost != oldCost)
    logPriceChange(tx, user, id, cur["name"].get<std::string>(), oldSell, sell, oldCost, cost,
                   "Imported from file");
  int64_t change = 0;
  if (__builtin_sub_overflow(newStock, stock, &change))
    throw ApiError(400, "That quantity is too large.");
  if (change != 0)
    moveStock(tx, StockMove{.productId = id,
                            .qty = change,
                            .kind = "adjust",
                            .unitCost = cost,
                            .refType = "",
                            .refId = 0,
                            .userId = user ? user->id : 0,
                            .note = "Set from imported file"});
  return true;
}

// Creates a product for a row; false when its barcode is held by another.
bool createFromRow(Tx& tx, const User* user, const ImportRow& r, int64_t category) {
  int64_t cost = r.cost.value_or(0), sell = r.sell.value_or(0);
  if (r.stock && worthTooMuch(*r.stock, cost, sell)) throw ApiError(400, kWorthProblem);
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

// Barcodes the rows imported so far gave, with their row numbers.
using SeenBarcodes = std::map<std::string, int>;

void importRow(Pool& db, Tx& tx, const User* user, ImportRow r, bool setStock, SeenBarcodes& seen,
               Counts& n) {
  r.name = cleanProductName(r.name);
  if (r.name.size() <= 1) {
    ++n.skipped;
    return;
  }
  auto problem = [&](const std::string& what) {
    n.problems.push_back(strf("Row %d (%s): %s", r.rowNo, shownName(r.name).c_str(), what.c_str()));
    ++n.skipped;
  };
  if (!r.fault.empty()) return problem(r.fault);
  if (auto fault = fieldFault(r)) return problem(*fault);
  r.barcode = trim(r.barcode);
  if (!r.barcode.empty()) {
    // Two rows with one code: the later would quietly change what the
    // earlier one wrote.
    if (auto it = seen.find(r.barcode); it != seen.end())
      return problem(strf("barcode also on row %d", it->second));
    // Scanning it would find the pack and this product both.
    if (auto holder = packHolding(tx, r.barcode))
      return problem("barcode already used by " + *holder);
  }
  int64_t id = matchProduct(tx, r.barcode, r.name);
  // Made before the remaining checks: a row skipped below keeps its category.
  int64_t category = categoryID(tx, r.category);
  r.unit = trim(r.unit);
  if (id == 0) {
    if ((r.cost && *r.cost < 0) || (r.sell && *r.sell < 0))
      return problem("negative price skipped");
    if (r.reorder && *r.reorder < 0) return problem("low-stock level cannot be negative");
  }
  try {
    // The row's own writes undo together when it fails; earlier rows stay.
    Tx row(db);
    bool written = id > 0 ? updateMatched(row, user, id, r, category, setStock)
                          : createFromRow(row, user, r, category);
    if (!written) return problem("barcode already used");
    row.commit();
  } catch (const ApiError& e) {
    return problem(asProblem(e.msg));
  }
  ++(id > 0 ? n.updated : n.created);
  if (!r.barcode.empty()) seen.emplace(r.barcode, r.rowNo);
}

}  // namespace

Reply importProducts(Context& ctx, Request& req, const User* user) {
  json body = readJSON(req);
  std::vector<ImportRow> rows = parseRows(body);
  bool setStock = jsonBool(body, "set_stock");
  if (rows.empty()) throw ApiError(400, "The file has no product rows.");
  Counts n = withTx(*ctx.db, [&](Tx& tx) {
    Counts n;
    SeenBarcodes seen;
    for (ImportRow& r : rows) importRow(*ctx.db, tx, user, std::move(r), setStock, seen, n);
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

Reply productTemplate(Context& ctx, Folders& folders, Request&, const User* user) {
  return writeCSV(ctx, folders, user, "product import template",
                  {"Name", "Barcode", "Category", "Unit", "Cost price", "Selling price", "Stock",
                   "Low-stock level"},
                  {{"Milo 3 in 1 strip", "", "Beverages", "strip", "33.00", "38.00", "12", "3"},
                   {"Ama oats 500g", "", "Cereals", "pack", "11.00", "13.00", "20", "5"}});
}

}  // namespace zemora
