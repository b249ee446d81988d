/*
 * Exercises the SQLite layer on real files: path escaping, opening and migrating, the rules the
 * schema enforces, query results, transactions and the connection pool. Most tests create a
 * TempDir and call openDB, which brings the file up to date before handing back a Pool. Tests of
 * old or refused files use a bare Pool instead, to prepare or inspect a file without running
 * migrations. Where a file is opened again, the earlier pool is closed first by a scope, a reset
 * or the end of a statement.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "store/clock.h"
#include "store/db.h"
#include "store/open.h"
#include "store/schema.h"
#include "support/damaged_db.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace zemora {
namespace {

using test::TempDir;

// In a URI a bare ? would start the parameters, # a fragment and % an escape, so each would cut
// short or alter the file name. Backslashes become slashes, and the joining ? is added only when
// there are parameters: /a%b?c#d/z.db becomes /a%25b%3fc%23d/z.db.
TEST(SqliteURI, EscapesTheCharactersAUriGivesMeaningTo) {
  struct Case {
    const char* path;
    const char* params;
    const char* want;
  } cases[] = {
      {"/data/zemora.db", "", "file:/data/zemora.db"},
      {"/my shop/zemora.db", "", "file:/my%20shop/zemora.db"},
      {"/a%b?c#d/z.db", "_txlock=immediate", "file:/a%25b%3fc%23d/z.db?_txlock=immediate"},
      {"C:\\Users\\ama\\zemora.db", "", "file:C:/Users/ama/zemora.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(sqliteURI(c.path, c.params), c.want) << c.path;
}

TEST(OpenDB, NewFileGetsEveryMigration) {
  TempDir dir;
  auto db = openDB(dir / "zemora.db");
  // The version equals the number of migrations applied, so adding a migration means raising this
  // figure here and in the upgrade test below.
  EXPECT_EQ(db->queryInt("PRAGMA user_version"), 4);
  EXPECT_EQ(db->queryText("PRAGMA journal_mode").value_or(""), "wal");
  // Unlike WAL mode, which is kept in the file, foreign keys, the busy timeout and the synchronous
  // level belong to a connection, so the pool has to set them on those it opens. The timeout is in
  // milliseconds: 15000 is 15 seconds.
  EXPECT_EQ(db->queryInt("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(db->queryInt("PRAGMA busy_timeout"), 15000);
  EXPECT_EQ(db->queryInt("PRAGMA synchronous"), 2);  // FULL
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 8);
}

}  // namespace
}  // namespace zemora

namespace zemora {
namespace {

using test::TempDir;

const char* kNow = "2026-01-01 10:00:00";

// Taking a Querier lets the same insert run on a pool or inside a transaction. The barcode is json
// so that a caller can pass null for SQL NULL.
int64_t addProduct(Querier& q, const json& barcode, const json& category = nullptr) {
  return q.insert(
      "INSERT INTO products(name, barcode, category_id, created_at, updated_at) "
      "VALUES('Milo',?,?,?,?)",
      {barcode, category, kNow, kNow});
}

// The total and the cash paid are both 1000 because the table refuses a sale whose payments do not
// add up to its total.
int64_t addSale(Querier& q, int64_t receipt, int64_t userId) {
  return q.insert(
      "INSERT INTO sales(receipt_no, created_at, user_id, subtotal, total, cost_total, paid_cash, "
      "amount_given) VALUES(?,?,?,1000,1000,800,1000,1000)",
      {receipt, kNow, userId});
}

// Members are built in the order declared and destroyed in reverse: the folder must exist before
// the database opens in it, and the database must close before the folder goes. The user row gives
// sales a valid user_id.
class Schema : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<Pool> db = openDB(dir / "zemora.db");
  int64_t userId = db->insert(
      "INSERT INTO users(username, full_name, role, pass_hash, created_at) "
      "VALUES('ama','Ama','admin','x',?)",
      {kNow});
};

// Each refused statement must throw with exactly the listed message, so the texts are part of what
// is tested. ADD_FAILURE is reached only when the database let the change through. The final
// update must report one changed row.
TEST_F(Schema, SalesAreAppendOnly) {
  int64_t sale = addSale(*db, 1, userId);
  struct Case {
    const char* sql;
    const char* message;
  } refused[] = {
      {"DELETE FROM sales WHERE id = ?", "sales cannot be deleted; void them instead"},
      {"UPDATE sales SET total = 1 WHERE id = ?", "sale amounts cannot be changed"},
      {"UPDATE sales SET receipt_no = 9 WHERE id = ?", "sale amounts cannot be changed"},
  };
  for (const auto& c : refused) {
    try {
      db->exec(c.sql, {sale});
      ADD_FAILURE() << c.sql;
    } catch (const DbError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Voiding touches only columns outside the locked list.
  EXPECT_EQ(db->exec("UPDATE sales SET status = 'voided', voided_at = ?, voided_by = ?, "
                     "void_reason = 'wrong item', print_count = 2 WHERE id = ?",
                     {kNow, userId, sale}),
            1);
}

// SQLite triggers fire once per affected row, so each table needs a row first: a DELETE on an
// empty table would succeed and prove nothing.
TEST_F(Schema, HistoryTablesRefuseChanges) {
  int64_t product = addProduct(*db, nullptr);
  int64_t sale = addSale(*db, 1, userId);
  db->exec(
      "INSERT INTO sale_items(sale_id, product_id, name, qty, unit_price, unit_cost, line_total) "
      "VALUES(?,?,'Milo',2,500,400,1000)",
      {sale, product});
  db->exec(
      "INSERT INTO stock_movements(product_id, at, kind, qty, balance_after) "
      "VALUES(?,?,'sale',-2,-2)",
      {product, kNow});
  db->exec("INSERT INTO audit_log(at, action) VALUES(?, 'x.y')", {kNow});
  struct Case {
    const char* sql;
    const char* message;
  } refused[] = {
      {"DELETE FROM sale_items", "sale items cannot be deleted"},
      {"UPDATE sale_items SET qty = 1", "sale items cannot be changed"},
      {"DELETE FROM stock_movements", "stock history is append-only"},
      {"UPDATE stock_movements SET qty = 1", "stock history is append-only"},
      {"DELETE FROM audit_log", "audit log is append-only"},
      {"UPDATE audit_log SET action = 'z'", "audit log is append-only"},
  };
  for (const auto& c : refused) {
    try {
      db->exec(c.sql);
      ADD_FAILURE() << c.sql;
    } catch (const DbError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(Schema, UniquenessRules) {
  addProduct(*db, "6001");
  // The barcode column is unique, but SQLite treats NULLs as distinct from each other, so the rule
  // binds only products that have a barcode.
  EXPECT_THROW(addProduct(*db, "6001"), DbError);
  addProduct(*db, nullptr);
  addProduct(*db, nullptr);  // any number of products without a barcode
  db->exec("INSERT INTO categories(name) VALUES('Drinks')");
  // Names differing only in letter case count as duplicates, here for categories and below for AMA
  // against the fixture's ama.
  EXPECT_THROW(db->exec("INSERT INTO categories(name) VALUES('DRINKS')"), DbError);
  EXPECT_THROW(db->exec("INSERT INTO users(username, full_name, role, pass_hash, created_at) "
                        "VALUES('AMA','A','sales','x',?)",
                        {kNow}),
               DbError);
}

TEST_F(Schema, DeletingACategoryLeavesItsProductsWithout) {
  int64_t cat = db->insert("INSERT INTO categories(name) VALUES('Soap')");
  int64_t product = addProduct(*db, nullptr, cat);
  // The product survives with a NULL category. This depends on foreign keys being switched on for
  // the connection.
  db->exec("DELETE FROM categories WHERE id = ?", {cat});
  EXPECT_TRUE(
      db->queryMap("SELECT category_id FROM products WHERE id = ?", {product})["category_id"]
          .is_null());
}

TEST_F(Schema, TableChecksKeepSalesBalanced) {
  // paid amounts must add up to the total
  EXPECT_THROW(db->exec("INSERT INTO sales(receipt_no, created_at, user_id, subtotal, total, "
                        "cost_total, paid_cash) VALUES(1, ?, ?, 1000, 1000, 0, 900)",
                        {kNow, userId}),
               DbError);
}

// Builds a version 1 file by running only the first migration and setting the version by hand,
// then adds a sale before upgrading. The old sale item must come through with no pack and a
// pack_qty of 1, so existing history keeps its meaning.
TEST(Migrate, VersionOneFileGetsOnlyTheLaterMigrations) {
  TempDir dir;
  {
    Pool old(sqliteURI(dir / "zemora.db"), "PRAGMA foreign_keys=ON;");
    Tx tx(old);
    tx.execScript(migrations()[0]);
    tx.execScript("PRAGMA user_version=1");
    tx.exec(
        "INSERT INTO users(username, full_name, role, pass_hash, created_at) "
        "VALUES('a','A','admin','x',?)",
        {kNow});
    int64_t p = addProduct(tx, nullptr);
    // The user inserted above is the first in a new table, hence user id 1.
    int64_t s = addSale(tx, 1, 1);
    tx.exec(
        "INSERT INTO sale_items(sale_id, product_id, name, qty, unit_price, unit_cost, line_total) "
        "VALUES(?,?,'Milo',1,1000,800,1000)",
        {s, p});
    tx.commit();
  }
  auto db = openDB(dir / "zemora.db");
  EXPECT_EQ(db->queryInt("PRAGMA user_version"), 4);
  json item = db->queryMap("SELECT pack_id, pack_qty FROM sale_items");
  EXPECT_TRUE(item["pack_id"].is_null());
  EXPECT_EQ(item["pack_qty"], 1);
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'shop_logo'"), 1);
}

// Each migration commits separately together with its version number. From version 1, migration 2
// succeeds and stays, migration 3 fails on the existing table, and the file is left at 2 with
// shop_logo in place.
TEST(Migrate, AFailedMigrationRollsBackOnlyItself) {
  TempDir dir;
  {
    Pool old(sqliteURI(dir / "zemora.db"), "");
    Tx tx(old);
    tx.execScript(migrations()[0]);
    // A table in the way of migration 3 makes it fail after migration 2.
    tx.execScript("CREATE TABLE product_packs(x); PRAGMA user_version=1");
    tx.commit();
  }
  try {
    openDB(dir / "zemora.db");
    FAIL() << "the migration should fail";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("migration 3: ", 0), 0u) << e.what();
  }
  // A bare pool is used because openDB would try migration 3 again and throw.
  Pool after(sqliteURI(dir / "zemora.db"), "");
  EXPECT_EQ(after.queryInt("PRAGMA user_version"), 2);
  EXPECT_EQ(after.queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'shop_logo'"), 1);
}

// A version above the newest known one is neither refused nor lowered. The first pool is a
// temporary, destroyed at the end of its statement, so the second open really starts afresh.
TEST(Migrate, ALaterVersionOpensUnchanged) {
  TempDir dir;
  openDB(dir / "zemora.db")->exec("PRAGMA user_version=7");
  EXPECT_EQ(openDB(dir / "zemora.db")->queryInt("PRAGMA user_version"), 7);
}

// No build writes a version below zero: such a file is refused unchanged.
TEST(Migrate, ANegativeVersionIsRefused) {
  // The last value is the lowest a signed 32-bit number can hold, so the check is tried at the
  // edge of the range as well as just below zero.
  for (const char* version : {"-1", "-2", "-2147483648"}) {
    TempDir dir;
    openDB(dir / "zemora.db")->exec(std::string("PRAGMA user_version=") + version);
    try {
      openDB(dir / "zemora.db");
      ADD_FAILURE() << version << " opened";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), std::string("unknown schema version ") + version);
    }
    Pool after(sqliteURI(dir / "zemora.db"), "");
    EXPECT_EQ(after.queryInt("PRAGMA user_version"), std::stoll(version));
  }
}

// These names hold the characters that sqliteURI escapes. Looking for the file at the plain path
// matters: wrong escaping could create a database under another name and still appear to work.
TEST(OpenDB, AwkwardFolderNames) {
  for (const char* name : {"my shop", "100% sure", "why?", "no#1", "a b%c?d#e"}) {
    TempDir dir;
    std::string folder = dir / name;
    std::filesystem::create_directories(folder);
    auto db = openDB(folder + "/zemora.db");
    db->exec("INSERT INTO categories(name) VALUES('x')");
    // Closes the pool so that the reopening below reads the row back from the file, not through
    // the same connections.
    db.reset();
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/zemora.db")) << name;
    EXPECT_EQ(openDB(folder + "/zemora.db")->queryInt("SELECT count(*) FROM categories"), 1);
  }
}

TEST(OpenDB, DamagedFileIsRefusedAndLeftAlone) {
  TempDir dir;
  std::string path = dir / "zemora.db";
  // The bytes are read before openDB runs and again after it throws, so any write made on the way
  // to the refusal would show. Binary mode keeps the comparison exact on platforms that translate
  // line ends.
  test::makeDamagedDatabase(path);
  std::string before;
  {
    std::ifstream in(path, std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), {});
  }
  try {
    openDB(path);
    FAIL() << "a damaged file must be refused";
  } catch (const std::exception& e) {
    std::string msg = e.what();
    EXPECT_EQ(msg, "database file is damaged (NULL value in filler.x); restore a backup");
  }
  std::ifstream in(path, std::ios::binary);
  std::string after(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(before, after);
}

TEST(OpenDB, FileThatIsNotADatabase) {
  TempDir dir;
  // The stream is a temporary, so the 8192 bytes are flushed and the file closed before openDB
  // sees it. The error prefix shows that the failure surfaces at the step that enables WAL.
  std::ofstream(dir / "zemora.db") << std::string(8192, 'n');
  try {
    openDB(dir / "zemora.db");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("enable WAL: ", 0), 0u) << e.what();
  }
}

// Empty results differ by call: queryMaps gives an empty array, queryMap throws NoRows, and
// queryInt gives 0, as it does for NULL. A caller of queryInt therefore cannot tell a missing row
// from a zero, but a broken statement still throws. The blob x'414243' comes back as its raw
// bytes, ABC.
TEST(Queries, RowsBecomeObjects) {
  TempDir dir;
  auto db = openDB(dir / "zemora.db");
  json rows = db->queryMaps("SELECT 1 AS i, 2.5 AS r, 't' AS s, NULL AS n, x'414243' AS b");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], json({{"i", 1}, {"r", 2.5}, {"s", "t"}, {"n", nullptr}, {"b", "ABC"}}));
  EXPECT_EQ(db->queryMaps("SELECT 1 WHERE 0"), json::array());
  EXPECT_THROW(db->queryMap("SELECT 1 WHERE 0"), NoRows);
  EXPECT_EQ(db->queryInt("SELECT NULL"), 0);
  EXPECT_EQ(db->queryInt("SELECT 1 WHERE 0"), 0);
  EXPECT_THROW(db->queryInt("SELECT * FROM nowhere"), DbError);
  EXPECT_EQ(nullStr("  "), json(nullptr));
  EXPECT_EQ(nullStr(" a b "), json("a b"));
}

TEST(Transactions, CommitOrRollBackAsAWhole) {
  TempDir dir;
  auto db = openDB(dir / "zemora.db");
  // An exception from the callback undoes its insert and then reaches the caller unchanged. On a
  // normal return withTx commits and passes on the callback's own result, here the new id.
  EXPECT_THROW(withTx(*db,
                      [&](Tx& tx) {
                        tx.exec("INSERT INTO categories(name) VALUES('a')");
                        throw std::runtime_error("changed my mind");
                      }),
               std::runtime_error);
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM categories"), 0);
  int64_t id =
      withTx(*db, [&](Tx& tx) { return tx.insert("INSERT INTO categories(name) VALUES('b')"); });
  EXPECT_GT(id, 0);
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM categories"), 1);
}

// The count a cache of a table's rows is keyed on: it moves once per commit
// that changed the table, when that commit returns, and never for what a
// rollback undid.
TEST(Pool, CountsCommittedChangesPerTable) {
  TempDir dir;
  auto db = openDB(dir / "zemora.db");
  int64_t user = db->insert(
      "INSERT INTO users(username, full_name, role, pass_hash, created_at) "
      "VALUES('ama', 'Ama', 'sales', 'x', '2026-01-01 00:00:00')");
  auto addSession = [&](Querier& q, const std::string& hash) {
    q.exec("INSERT INTO sessions(token_hash, user_id, created_at, last_seen_at) VALUES(?,?,?,?)",
           {hash, user, "2026-01-01 00:00:00", "2026-01-01 00:00:00"});
  };
  // Starting points for the comparisons below. The user insert has already moved one count, while
  // no commit has touched sessions yet.
  uint64_t users = db->changeCount("users"), sessions = db->changeCount("sessions");
  EXPECT_GE(users, 1u);
  EXPECT_EQ(sessions, 0u);

  // The cases share one database and run in order: the second updates the row a that the first
  // inserted, and the last clears what is left. It deletes without a condition, which SQLite may
  // do by emptying the table without calling its update hook, yet it must still count as one.
  struct Case {
    const char* name;
    std::function<void()> change;
    int counted;  // commits of the sessions table that the change adds
  } cases[] = {
      {"a write outside a transaction", [&] { addSession(*db, "a"); }, 1},
      {"a transaction of several writes",
       [&] {
         withTx(*db, [&](Tx& tx) {
           addSession(tx, "b");
           tx.exec("UPDATE sessions SET last_seen_at = ? WHERE token_hash = 'a'", {"2026-01-02"});
           tx.exec("DELETE FROM sessions WHERE token_hash = 'b'");
         });
       },
       1},
      {"a nested transaction, counted with the outer one",
       [&] {
         // The inner withTx joins the outer transaction, so its return is not a commit and the
         // count must stand still until the outer one ends.
         withTx(*db, [&](Tx&) {
           withTx(*db, [&](Tx& inner) { addSession(inner, "c"); });
           EXPECT_EQ(db->changeCount("sessions"), sessions) << "not before the outer commit";
         });
       },
       1},
      {"a rolled-back transaction",
       [&] {
         try {
           withTx(*db, [&](Tx& tx) {
             addSession(tx, "d");
             throw std::runtime_error("changed my mind");
           });
         } catch (const std::runtime_error&) {
         }
       },
       0},
      {"a statement that changes no row", [&] { db->exec("DELETE FROM sessions WHERE 0"); }, 0},
      {"every row at once", [&] { db->exec("DELETE FROM sessions"); }, 1},
  };
  // The starting point moves along after each case, so counted is what that case alone added. The
  // users count must stay put throughout, which shows that tables are tracked separately.
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(db->changeCount("sessions"), sessions + c.counted) << c.name;
    EXPECT_EQ(db->changeCount("users"), users) << c.name;
    sessions = db->changeCount("sessions");
  }
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM sessions"), 0);
  EXPECT_EQ(db->changeCount("no_such_table"), 0u);
}

TEST(Pool, StaysWithinItsLimits) {
  TempDir dir;
  auto db = openDB(dir / "zemora.db");
  std::vector<std::thread> threads;
  std::atomic<int> done{0};
  // Twelve threads with 20 transactions each give 240 rows. They outnumber the six connections
  // allowed, so some must wait for one, and none may fail or lose its insert.
  for (int i = 0; i < 12; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 20; ++k)
        withTx(*db, [&](Tx& tx) {
          // Category names are unique and the clock repeats within a second, so the atomic counter
          // is what keeps the names apart.
          tx.exec("INSERT INTO categories(name) VALUES(?)", {nowStr() + std::to_string(done++)});
        });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM categories"), 240);
  // Checked after the joins, when no thread holds a connection: at most six open, of which at most
  // three stay idle for reuse.
  EXPECT_LE(db->openCount(), 6);
  EXPECT_LE(db->idleCount(), 3);
}

}  // namespace
}  // namespace zemora
