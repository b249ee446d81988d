// A server with an admin and a cashier signed in, and checks that every
// catalogue test ends with stock and movement history in step.
#pragma once

#include <gtest/gtest.h>

#include "catalogue/stock_move.h"
#include "store/db.h"
#include "support/server.h"

namespace zemora::test {

class CatalogueTest : public ::testing::Test {
 protected:
  TestServer server;
  User adminUser, staffUser;
  Client admin = signedIn(server, "ama", "admin", &adminUser);
  Client staff = signedIn(server, "kofi", "sales", &staffUser);

  void TearDown() override { expectStockInStep(); }

  // Every product's stock equals the balance after its newest movement, and a
  // product without movements has no stock.
  void expectStockInStep() {
    json off = server.db().queryMaps(
        "SELECT p.id, p.stock, (SELECT balance_after FROM stock_movements m "
        "WHERE m.product_id = p.id ORDER BY m.id DESC LIMIT 1) AS balance FROM products p "
        "WHERE p.stock <> COALESCE((SELECT balance_after FROM stock_movements m "
        "WHERE m.product_id = p.id ORDER BY m.id DESC LIMIT 1), 0)");
    EXPECT_EQ(off, json::array()) << "stock out of step with the movement history";
  }

  // Creates a product as the admin and returns its id.
  int64_t create(json body) {
    if (!body.contains("name")) body["name"] = "Milo";
    Resp r = admin.post("/api/products", body);
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("id", int64_t{0});
  }

  json product(int64_t id) { return admin.get("/api/products/" + std::to_string(id)).body; }

  int64_t count(const std::string& sql, const Args& args = {}) {
    return server.db().queryInt(sql, args);
  }
};

}  // namespace zemora::test
