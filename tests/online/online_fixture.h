// A shop with the online service switched on against the fake service.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "app/app.h"
#include "fake_service.h"
#include "online/key.h"
#include "store/clock.h"
#include "store/settings.h"
#include "support/server.h"

namespace zemora::test {

inline constexpr const char* kKey = "shop-key-8f2c";

// Replaces any key file already there. The mode is set by chmod after the file is closed, so the
// umask has no say in it and a test can ask for an exact one.
inline void writeKey(const std::string& dataDir, const std::string& text, mode_t mode = 0600) {
  std::string path = dataDir + "/" + kOnlineKeyFile;
  {
    std::ofstream f(path, std::ios::trunc);
    f << text;
  }
  ::chmod(path.c_str(), mode);
}

class OnlineTest : public ::testing::Test {
 protected:
  // Leaves the shop set up, with a key, one user and one product, but not switched on: a test
  // calls switchOn() itself.
  OnlineTest() {
    app().online.base = service.base();
    writeKey(server.dataDir(), std::string(kKey) + "\n");
    setSettings(db(), {{"setup_done", "1"}, {"shop_name", "Adwoa's Shop"}});
    cashier = addUser(db(), "kofi", "sales", "Kofi Mensah");
    product = db().insert(
        "INSERT INTO products(name, sell_price, cost_price, stock, created_at, updated_at) "
        "VALUES('Milo 400g', 2500, 2000, 100000, ?, ?)",
        {nowStr(), nowStr()});
  }

  App& app() { return server.app(); }
  Pool& db() { return server.db(); }
  std::string setting(const std::string& key) { return zemora::setting(db(), key); }

  // Switches on the way the endpoint does, without the nudge.
  void switchOn(const std::string& epoch = "00000000000000e1") {
    // Upto 0 and an empty voids cursor mean that nothing was sent yet, so sales added before this
    // call are due as well.
    setSettings(db(), {{"online_on", "1"},
                       {"online_epoch", epoch},
                       {"online_upto", "0"},
                       {"online_voids_since", ""}});
  }

  // `n` sales of one line each; gives the last id.
  int64_t addSales(int n) {
    int64_t last = 0;
    withTx(db(), [&](Tx& tx) {
      for (int i = 0; i < n; i++) {
        // Read inside the transaction, so each round sees the row before it: an empty table gives
        // 0 + 1 = 1, then 2, and so on.
        int64_t receipt = tx.queryInt("SELECT COALESCE(MAX(receipt_no), 0) + 1 FROM sales");
        last = tx.insert(
            "INSERT INTO sales(receipt_no, created_at, user_id, subtotal, total, cost_total, "
            "paid_cash, amount_given) VALUES(?, ?, ?, 5000, 5000, 4000, 5000, 5000)",
            {receipt, nowStr(), cashier.id});
        // The line agrees with the sale's totals: 2 x 2500 = 5000 in price and 2 x 2000 = 4000 in
        // cost.
        tx.exec(
            "INSERT INTO sale_items(sale_id, product_id, name, qty, unit_price, unit_cost, "
            "line_total) VALUES(?, ?, 'Milo 400g', 2, 2500, 2000, 5000)",
            {last, product});
      }
    });
    return last;
  }

  // Cancels a sale as a void does: the sale and its activity entry together.
  void voidAt(int64_t saleId, const std::string& at) {
    // Both rows carry the same time and commit together. The entry's id, not the time, is what the
    // tests compare the voids cursor with.
    withTx(db(), [&](Tx& tx) {
      tx.exec(
          "UPDATE sales SET status = 'voided', voided_at = ?, voided_by = ?, void_reason = "
          "'Wrong item' WHERE id = ?",
          {at, cashier.id, saleId});
      tx.exec(
          "INSERT INTO audit_log(at, user_id, username, action, entity, entity_id, details) "
          "VALUES(?, ?, 'kofi', 'sale.void', 'sale', ?, '{}')",
          {at, cashier.id, saleId});
    });
  }

  // The newest activity entry.
  int64_t lastEntry() { return db().queryInt("SELECT max(id) FROM audit_log"); }

  // Declared before `server`, so it exists when the constructor asks for its address and is
  // destroyed after the app that calls it.
  FakeService service;
  TestServer server;
  User cashier;
  int64_t product = 0;
};

}  // namespace zemora::test
