// A shop to sell in: the real server with an admin and a cashier, and
// products, packs, shifts and customers put straight into the database.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sales/receipt.h"
#include "store/clock.h"
#include "store/settings.h"
#include "support/server.h"

namespace zemora::test {

// Amounts are whole hundredths, so a sell price of 1000 means 10.00. The stock goes straight into
// the column and this insert writes no stock movement, so tests compare movement counts before and
// after.
inline int64_t addProduct(Pool& db, const std::string& name, int64_t sell, int64_t cost,
                          int64_t stock, const std::string& unit = "pc", int64_t reorder = 0) {
  return db.insert(
      "INSERT INTO products(name, unit, sell_price, cost_price, stock, reorder_level, "
      "created_at, updated_at) VALUES(?,?,?,?,?,?,?,?)",
      {name, unit, sell, cost, stock, reorder, nowStr(), nowStr()});
}

// `qty` is the pieces in one pack and `sell` the price of the whole pack, not of a piece.
inline int64_t addPack(Pool& db, int64_t productId, const std::string& name, int64_t qty,
                       int64_t sell, bool active = true) {
  return db.insert(
      "INSERT INTO product_packs(product_id, name, qty, sell_price, active, created_at, "
      "updated_at) VALUES(?,?,?,?,?,?,?)",
      {productId, name, qty, sell, active ? 1 : 0, nowStr(), nowStr()});
}

// Doesn't look for a shift that is already open, so a test can have several open at once, for
// different users.
inline int64_t openShiftFor(Pool& db, int64_t userId, int64_t float_ = 0) {
  return db.insert("INSERT INTO shifts(user_id, opened_at, opening_float) VALUES(?,?,?)",
                   {userId, nowStr(), float_});
}

// A positive balance is what the customer owes. A limit of 0 does not block a credit sale: the
// void tests sell 500 on credit to such a customer.
inline int64_t addCustomer(Pool& db, const std::string& name, int64_t balance = 0,
                           int64_t limit = 0, bool active = true) {
  return db.insert(
      "INSERT INTO customers(name, balance, credit_limit, active, created_at) VALUES(?,?,?,?,?)",
      {name, balance, limit, active ? 1 : 0, nowStr()});
}

inline void setSetting(Pool& db, const std::string& key, const std::string& value) {
  setSettings(db, {{key, value}});
}

// One line of a bill.
inline json line(int64_t productId, int64_t qty, int64_t packId = 0) {
  // With `packId` 0 the quantity is loose pieces, otherwise packs: 2 crates of 12 take 24 pieces.
  return {{"product_id", productId}, {"pack_id", packId}, {"qty", qty}};
}

// A bill paid in cash exactly, with the total the till showed.
inline json cashBill(json items, int64_t total) {
  return {{"items", std::move(items)}, {"cash_given", total}, {"expected_total", total}};
}

class SalesTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the server and both users exist before
  // `signedIn` uses them. Keep the clients declared last.
  SalesTest()
      : admin(signedIn(server, "kofi", "admin", &adminUser)),
        cashier(signedIn(server, "ama", "sales", &cashierUser)) {}

  Pool& db() { return server.db(); }
  int64_t stockOf(int64_t productId) {
    return db().queryInt("SELECT stock FROM products WHERE id = ?", {productId});
  }
  int64_t count(const std::string& table) { return db().queryInt("SELECT count(*) FROM " + table); }
  int64_t auditCount(const std::string& action) {
    return db().queryInt("SELECT count(*) FROM audit_log WHERE action = ?", {action});
  }

  TestServer server;
  User adminUser, cashierUser;
  Client admin, cashier;
};

}  // namespace zemora::test
