/*
 * Runs moveStock inside withTx on the fixture's database, then reads products and stock_movements
 * back to see that the stock, the returned balance and the newest history row agree. The failure
 * cases show that a missing product, a sum outside 64 bits or an exception thrown by the caller
 * leaves no new movement behind. The last test goes through the HTTP API instead, where the
 * opening stock is held to kMaxCount in both directions.
 */
#include "catalogue/fixture.h"
#include "util/error.h"
#include "util/money.h"

namespace zemora::test {
namespace {

using MoveStock = CatalogueTest;

// The rows share one product, so their order matters: 0 + 5 = 5, then 5 - 8 = -3, then -3 + 4 = 1.
// The -3 shows that a sale may take the stock below zero. Text is stored trimmed, blank text
// becomes null, and so do ids of 0 or -1.
TEST_F(MoveStock, AddsToTheStockAndRecordsTheBalance) {
  int64_t id = create({{"name", "Milo"}});
  struct Case {
    int64_t qty;
    const char* kind;
    const char* refType;
    int64_t refId, userId;
    const char* note;
    json wantRefType, wantRefId, wantUser, wantNote;
    int64_t balance;
  } cases[] = {
      {5, "delivery", " delivery ", 7, adminUser.id, "  From Kojo ", "delivery", 7, adminUser.id,
       "From Kojo", 5},
      {-8, "sale", "", 0, 0, "   ", nullptr, nullptr, nullptr, nullptr, -3},
      {4, "adjust", "found", -1, -1, "x", "found", nullptr, nullptr, "x", 1},
  };
  for (const auto& c : cases) {
    int64_t got = withTx(server.db(), [&](Tx& tx) {
      return moveStock(tx, StockMove{id, c.qty, c.kind, 12, c.refType, c.refId, c.userId, c.note});
    });
    EXPECT_EQ(got, c.balance);
    json m = server.db().queryMap("SELECT * FROM stock_movements ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(m["product_id"], id);
    EXPECT_EQ(m["kind"], c.kind);
    EXPECT_EQ(m["qty"], c.qty);
    EXPECT_EQ(m["balance_after"], c.balance);
    EXPECT_EQ(m["unit_cost"], 12);
    EXPECT_EQ(m["ref_type"], c.wantRefType);
    EXPECT_EQ(m["ref_id"], c.wantRefId);
    EXPECT_EQ(m["user_id"], c.wantUser);
    EXPECT_EQ(m["note"], c.wantNote);
    EXPECT_EQ(m["at"], product(id)["product"]["updated_at"]);
    expectStockInStep();
  }
}

TEST_F(MoveStock, AMissingProductIsNotFoundAndNothingIsWritten) {
  try {
    withTx(server.db(), [&](Tx& tx) { moveStock(tx, StockMove{.productId = 99, .qty = 1}); });
    FAIL() << "no error";
  } catch (const NoRows& e) {
    // Searching back from position 0 can match only at the start, so the prefix is fixed and the
    // rest of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("update stock: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
}

TEST_F(MoveStock, TheCallersRollbackTakesTheMovementWithIt) {
  // The opening stock of 2 writes a movement of its own. That is the one row counted below; the
  // rolled-back 5 must not add a second.
  int64_t id = create({{"name", "Milo"}, {"stock", 2}});
  EXPECT_THROW(withTx(server.db(),
                      [&](Tx& tx) {
                        moveStock(tx, StockMove{.productId = id, .qty = 5, .kind = "adjust"});
                        throw ApiError(400, "changed my mind");
                      }),
               ApiError);
  EXPECT_EQ(product(id)["product"]["stock"], 2);
  EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 1);
}

TEST_F(MoveStock, AStockPast64BitsIsRefusedAndStaysAWholeNumber) {
  struct Case {
    int64_t stock, qty;
  } cases[] = {{INT64_MIN, -1}, {INT64_MAX, 1}, {-5, INT64_MIN}};
  for (const auto& c : cases) {
    int64_t id = create({{"name", "Milo " + std::to_string(c.qty)}});
    // Only a database from before the entry bounds could hold such a stock.
    server.db().exec("UPDATE products SET stock = ? WHERE id = ?", {c.stock, id});
    try {
      withTx(server.db(), [&](Tx& tx) { moveStock(tx, StockMove{.productId = id, .qty = c.qty}); });
      ADD_FAILURE() << c.stock << " + " << c.qty << ": no error";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, 400);
      EXPECT_EQ(e.msg, "That quantity is too large.");
    }
    // SQLite turns an integer sum that overflows into a floating-point number, so the type is
    // checked along with the value.
    json row = server.db().queryMap(
        "SELECT stock, typeof(stock) AS kind FROM products WHERE id = ?", {id});
    EXPECT_EQ(row["kind"], "integer") << c.stock << " + " << c.qty;
    EXPECT_EQ(row["stock"], c.stock);
    // Put back in step with its (empty) history for the fixture's check.
    server.db().exec("UPDATE products SET stock = 0 WHERE id = ?", {id});
  }
  EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
}

TEST_F(MoveStock, AnOpeningStockBeyondTheBoundIsRefusedAtEntry) {
  // The last two are the first values past each end; -kMaxCount itself is accepted below.
  for (json stock : {json(INT64_MIN), json(-kMaxCount - 1), json(kMaxCount + 1)}) {
    Resp r = admin.post("/api/products", {{"name", "Milo"}, {"stock", stock}});
    EXPECT_EQ(r.status, 400) << stock;
    EXPECT_EQ(r.error(), "That quantity is too large.");
  }
  EXPECT_EQ(count("SELECT count(*) FROM products"), 0);
  int64_t id = create({{"name", "Milo"}, {"stock", -kMaxCount}});
  EXPECT_EQ(product(id)["product"]["stock"], -kMaxCount);
}

}  // namespace
}  // namespace zemora::test
