// A shop to keep stock in: the real server with an admin and a cashier, and
// products whose starting stock is recorded as an opening movement, so that
// every test can end by checking stock and history are in step.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "catalogue/stock_move.h"
#include "sales/sales_fixture.h"

namespace zemora::test {

// Ends of JSON keys that would tell a cashier what the system expects or
// what stock is worth ("unit_cost":, "expected":, "short_value": ...), as
// they appear in the raw text of an answer.
inline const char* const kBlindKeyEnds[] = {
    "cost\":", "price\":", "value\":", "expected\":", "variance\":", "stock\":"};

class StockTest : public ::testing::Test {
 protected:
  StockTest()
      : admin(signedIn(server, "ama", "admin", &adminUser)),
        cashier(signedIn(server, "kofi", "sales", &cashierUser)) {}

  void TearDown() override {
    json off = db().queryMaps(
        "SELECT p.id, p.stock FROM products p WHERE p.stock <> COALESCE((SELECT balance_after "
        "FROM stock_movements m WHERE m.product_id = p.id ORDER BY m.id DESC LIMIT 1), 0)");
    EXPECT_EQ(off, json::array()) << "stock out of step with the movement history";
  }

  Pool& db() { return server.db(); }

  // A product with its opening stock recorded as a movement, written as the
  // recorder writes it but without its bounds: tests also build the figures
  // of a database from before them.
  int64_t product(const std::string& name, int64_t sell, int64_t cost, int64_t stock,
                  int64_t categoryId = 0) {
    int64_t id = addProduct(db(), name, sell, cost, stock);
    if (categoryId > 0)
      db().exec("UPDATE products SET category_id = ? WHERE id = ?", {categoryId, id});
    if (stock != 0)
      db().exec(
          "INSERT INTO stock_movements(product_id, at, kind, qty, balance_after, unit_cost, note) "
          "VALUES(?, ?, 'opening', ?, ?, ?, 'Opening stock')",
          {id, nowStr(), stock, stock, cost});
    return id;
  }

  int64_t category(const std::string& name) {
    return db().insert("INSERT INTO categories(name) VALUES(?)", {name});
  }

  json productRow(int64_t id) {
    return db().queryMap("SELECT name, stock, cost_price, sell_price FROM products WHERE id = ?",
                         {id});
  }
  int64_t stockOf(int64_t id) { return productRow(id)["stock"].get<int64_t>(); }
  int64_t costOf(int64_t id) { return productRow(id)["cost_price"].get<int64_t>(); }
  int64_t sellOf(int64_t id) { return productRow(id)["sell_price"].get<int64_t>(); }

  int64_t rows(const std::string& table) { return db().queryInt("SELECT count(*) FROM " + table); }
  int64_t auditCount(const std::string& action) {
    return db().queryInt("SELECT count(*) FROM audit_log WHERE action = ?", {action});
  }
  json lastAudit(const std::string& action) {
    auto text = db().queryText(
        "SELECT details FROM audit_log WHERE action = ? ORDER BY id DESC LIMIT 1", {action});
    return text ? json::parse(*text) : json(nullptr);
  }
  json lastMovement(int64_t productId) {
    return db().queryMap("SELECT * FROM stock_movements WHERE product_id = ? ORDER BY id DESC",
                         {productId});
  }

  // Everything a refused change must leave as it was.
  json snapshot() {
    return {{"deliveries", rows("deliveries")},
            {"delivery_items", rows("delivery_items")},
            {"stock_movements", rows("stock_movements")},
            {"price_changes", rows("price_changes")},
            {"audit_log", rows("audit_log")},
            {"stock_counts", db().queryMaps("SELECT * FROM stock_counts ORDER BY id")},
            {"products", db().queryMaps("SELECT * FROM products ORDER BY id")},
            {"packs", db().queryMaps("SELECT * FROM product_packs ORDER BY id")},
            {"count_items", db().queryMaps("SELECT * FROM stock_count_items ORDER BY id")}};
  }

  TestServer server;
  User adminUser, cashierUser;
  Client admin, cashier;
};

// One delivery line by the piece; a pack line when `packId` is set.
inline json item(int64_t productId, int64_t qty, int64_t unitCost, int64_t packId = 0) {
  return {{"product_id", productId}, {"pack_id", packId}, {"qty", qty}, {"unit_cost", unitCost}};
}

inline json withSell(json line, int64_t sellPrice) {
  line["sell_price"] = sellPrice;
  return line;
}

}  // namespace zemora::test
