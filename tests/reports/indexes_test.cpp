// The reports' indexes come as a migration of their own: a file made
// before them gains them on opening, with its rows as they were.
#include <gtest/gtest.h>

#include "store/open.h"
#include "store/schema.h"
#include "support/temp_dir.h"

namespace zemora {
namespace {

// Builds a database file by hand at schema version 3, puts one user and one sale in it, then opens
// it through openDB and looks at the result. The checks cover the version number, each index by
// name in sqlite_master, the old sale's total and SQLite's own integrity check.
TEST(ReportIndexes, AFileOfTheThirdVersionGainsThem) {
  test::TempDir dir;
  {
    Pool old(sqliteURI(dir / "zemora.db"), "");
    Tx tx(old);
    // Only the first three migrations run, and user_version is set by hand to match, so openDB
    // finds the fourth still to do.
    for (int i = 0; i < 3; ++i) tx.execScript(migrations()[i]);
    tx.execScript("PRAGMA user_version=3");
    tx.exec(
        "INSERT INTO users(username, full_name, role, pass_hash, created_at) "
        "VALUES('a','A','admin','x','2026-01-01 08:00:00')");
    tx.exec(
        "INSERT INTO sales(receipt_no, created_at, user_id, subtotal, total, cost_total, "
        "paid_cash, amount_given) VALUES(1, '2026-01-01 09:00:00', 1, 500, 500, 300, 500, 500)");
    tx.commit();
  }
  // The block above has ended, so the old pool is closed before the file is opened again.
  auto db = openDB(dir / "zemora.db");
  EXPECT_EQ(db->queryInt("PRAGMA user_version"), 4);
  for (const char* name :
       {"sales_period", "sale_items_lines", "sales_voided", "sales_void_shift",
        "stock_movements_losses", "customer_payments_at", "customer_payments_shift",
        "expenses_shift", "shifts_opened", "shifts_closed", "deliveries_at"})
    EXPECT_EQ(db->queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?",
                           {name}),
              1)
        << name;
  EXPECT_EQ(db->queryInt("SELECT total FROM sales WHERE receipt_no = 1"), 500);
  EXPECT_EQ(db->queryText("PRAGMA integrity_check").value_or(""), "ok");
}

}  // namespace
}  // namespace zemora
