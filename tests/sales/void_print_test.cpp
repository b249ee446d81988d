/*
 * Sells through the HTTP API, then cancels or prints the sale and reads the database to see what
 * changed. Voids are posted by the admin and checked in the sale row, stock movements, customer
 * balance, refund shift and audit log. Refused and failing voids must leave those as they were.
 * Prints raise a counter on the sale, and those after the first are audited as copies. The tests
 * need an open shift before they sell, and the order in which shifts open and close decides where
 * a refund lands.
 */
#include <gtest/gtest.h>

#include "sales/print_count.h"
#include "sales_fixture.h"

namespace zemora::test {
namespace {

class VoidSale : public SalesTest {
 protected:
  // A sale by `c`, answered 200; returns its id.
  int64_t sell(Client& c, json body) {
    Resp r = c.post("/api/sales", body);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns one. A refused sale therefore goes on with id 0 unless the
    // answer holds a `sale_id`.
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("sale_id", int64_t{0});
  }
  // Posts as the admin and leaves the status to the caller, so the same helper serves voids that
  // must succeed and those that must be refused.
  Resp cancel(int64_t id, const std::string& reason = "wrong item") {
    return admin.post("/api/sales/" + std::to_string(id) + "/void", {{"reason", reason}});
  }
  json saleRow(int64_t id) { return db().queryMap("SELECT * FROM sales WHERE id = ?", {id}); }
};

// Two crates of 12 and one loose piece take 25 pieces, so stock goes from 100 to 75 and back. The
// bill is 2 x 2200 + 200 = 4600. Each sale line gets its own void movement, counted in pieces and
// valued per piece.
TEST_F(VoidSale, PacksComeBackAsPiecesAtTheLinesCostPerPiece) {
  openShiftFor(db(), cashierUser.id);
  struct Case {
    int64_t cost;  // per piece
    int64_t wantUnitCost;
  } cases[] = {{150, 150}, {83, 83}};
  // Every round makes a new product, so the movements read back by product id belong to that round
  // alone.
  for (const auto& c : cases) {
    int64_t p = addProduct(db(), "Juice", 200, c.cost, 100);
    int64_t crate = addPack(db(), p, "Crate", 12, 2200);
    int64_t id = sell(cashier, cashBill({line(p, 2, crate), line(p, 1)}, 4600));
    ASSERT_EQ(stockOf(p), 75);
    Resp r = cancel(id);
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(stockOf(p), 100);
    json moves = db().queryMaps(
        "SELECT qty, unit_cost, kind, ref_type, ref_id, user_id, note FROM stock_movements "
        "WHERE kind = 'void' AND product_id = ? ORDER BY id",
        {p});
    ASSERT_EQ(moves.size(), 2u);
    // The crate line was sold first, so its movement comes first: 2 x 12 = 24 pieces.
    EXPECT_EQ(moves[0]["qty"], 24);
    EXPECT_EQ(moves[0]["unit_cost"], c.wantUnitCost);
    EXPECT_EQ(moves[0]["ref_type"], "sale");
    EXPECT_EQ(moves[0]["ref_id"], id);
    EXPECT_EQ(moves[0]["user_id"], adminUser.id);
    int64_t receiptNo = saleRow(id)["receipt_no"];
    EXPECT_EQ(moves[0]["note"], "Receipt " + std::to_string(receiptNo) + " cancelled");
    EXPECT_EQ(moves[1]["qty"], 1);
  }
  // A pack's stored unit cost that does not divide evenly is cut down.
  int64_t p = addProduct(db(), "Pens", 100, 0, 100);
  int64_t dozen = addPack(db(), p, "Dozen", 12, 1100);
  int64_t id = sell(cashier, cashBill({line(p, 1, dozen)}, 1100));
  // Stand-in for a line sold when a dozen cost 10.00 in all.
  db().exec("DROP TRIGGER sale_items_no_update");
  // The line now holds 1000 for 12 pieces, and 1000 / 12 = 83.33 is cut to 83. The product's own
  // cost is 0, so the 83 has to come from the stored sale line and not from the product.
  db().exec("UPDATE sale_items SET unit_cost = 1000 WHERE sale_id = ?", {id});
  ASSERT_EQ(cancel(id).status, 200);
  EXPECT_EQ(db().queryInt("SELECT unit_cost FROM stock_movements WHERE kind = 'void' AND "
                          "product_id = ?",
                          {p}),
            83);
}

// The reason is stored and audited without its outer spaces. The answer carries costs as well: two
// loaves at 700 make a `cost_total` of 1400.
TEST_F(VoidSale, MarksTheSaleAndAnswersTheSaleView) {
  int64_t shift = openShiftFor(db(), cashierUser.id);
  int64_t p = addProduct(db(), "Bread", 1000, 700, 10);
  int64_t id = sell(cashier, cashBill({line(p, 2)}, 2000));
  Resp r = cancel(id, "  customer changed mind  ");
  ASSERT_EQ(r.status, 200) << r.text;
  json s = saleRow(id);
  EXPECT_EQ(s["status"], "voided");
  EXPECT_EQ(s["voided_by"], adminUser.id);
  EXPECT_EQ(s["void_reason"], "customer changed mind");
  EXPECT_EQ(s["void_shift_id"], shift);
  EXPECT_FALSE(s["voided_at"].is_null());
  EXPECT_EQ(r.body["sale"]["status"], "voided");
  EXPECT_EQ(r.body["sale"]["voided_by_name"], "kofi");
  EXPECT_EQ(r.body["sale"]["cost_total"], 1400);
  EXPECT_EQ(r.body["items"][0]["unit_cost"], 700);
  EXPECT_EQ(r.body["receipt"]["status"], "voided");

  json entry = db().queryMap(
      "SELECT user_id, entity, entity_id, details FROM audit_log "
      "WHERE action = 'sale.void'");
  EXPECT_EQ(entry["entity"], "sale");
  EXPECT_EQ(entry["entity_id"], id);
  // Details are stored as JSON text and parsed before comparing, so key order and spacing don't
  // matter. The receipt number is 1 because this is the first sale in the test's shop.
  EXPECT_EQ(json::parse(entry["details"].get<std::string>()),
            json({{"receipt_no", 1}, {"total", 2000}, {"reason", "customer changed mind"}}));
  EXPECT_GE(server.app().online.nudge.size(), 2u) << "the sale and the void both wake it";
}

// The order is the shift the sale was made in, then the open shift of whoever cancels, then the
// newest open shift, and last no shift at all. A closed shift is passed over at each step.
TEST_F(VoidSale, RefundGoesToTheFirstOpenShiftInTurn) {
  User other;
  Client otherC = signedIn(server, "esi", "sales", &other);
  int64_t p = addProduct(db(), "Bread", 1000, 700, 100);

  // Own shift still open.
  int64_t own = openShiftFor(db(), cashierUser.id);
  int64_t s1 = sell(cashier, cashBill({line(p, 1)}, 1000));
  ASSERT_EQ(cancel(s1).status, 200);
  EXPECT_EQ(saleRow(s1)["void_shift_id"], own);

  // Own shift closed, the admin has one open.
  int64_t s2 = sell(cashier, cashBill({line(p, 1)}, 1000));
  db().exec("UPDATE shifts SET status = 'closed' WHERE id = ?", {own});
  int64_t otherShift = openShiftFor(db(), other.id);
  int64_t adminShift = openShiftFor(db(), adminUser.id);
  ASSERT_EQ(cancel(s2).status, 200);
  EXPECT_EQ(saleRow(s2)["void_shift_id"], adminShift);

  // Neither: the newest open shift of anybody.
  int64_t s3 = sell(otherC, cashBill({line(p, 1)}, 1000));
  db().exec("UPDATE shifts SET status = 'closed' WHERE id IN (?, ?)", {adminShift, otherShift});
  // This shift belongs to the seller of `s3`, yet the refund goes to `newer`. What counts first is
  // the very shift the sale was made in, not a later shift of the same seller.
  int64_t older = openShiftFor(db(), other.id);
  int64_t newer = openShiftFor(db(), cashierUser.id);
  ASSERT_EQ(cancel(s3).status, 200);
  EXPECT_EQ(saleRow(s3)["void_shift_id"], newer);
  (void)older;

  // No shift open at all.
  int64_t s4 = sell(cashier, cashBill({line(p, 1)}, 1000));
  // Without a WHERE this closes every shift. The void still succeeds and stores null as its shift.
  db().exec("UPDATE shifts SET status = 'closed'");
  ASSERT_EQ(cancel(s4).status, 200);
  EXPECT_TRUE(saleRow(s4)["void_shift_id"].is_null());
}

// The sale lifts the balance from 300 to 800 and the void takes the same 500 off again. The second
// time the balance is set to 0 in between, so the void ends at -500 instead of stopping at zero.
TEST_F(VoidSale, CreditComesOffTheCustomersBalance) {
  openShiftFor(db(), cashierUser.id);
  int64_t p = addProduct(db(), "Cement", 500, 400, 100);
  int64_t esi = addCustomer(db(), "Esi", 300, 0);
  json body = {
      {"items", {line(p, 1)}}, {"credit", 500}, {"customer_id", esi}, {"expected_total", 500}};
  int64_t id = sell(cashier, body);
  ASSERT_EQ(db().queryInt("SELECT balance FROM customers WHERE id = ?", {esi}), 800);
  ASSERT_EQ(cancel(id).status, 200);
  EXPECT_EQ(db().queryInt("SELECT balance FROM customers WHERE id = ?", {esi}), 300);

  // Paid already: voiding leaves the shop owing the customer.
  int64_t id2 = sell(cashier, body);
  db().exec("UPDATE customers SET balance = 0 WHERE id = ?", {esi});
  ASSERT_EQ(cancel(id2).status, 200);
  EXPECT_EQ(db().queryInt("SELECT balance FROM customers WHERE id = ?", {esi}), -500);
}

// The reason is measured after trimming: "no" is too short even when padded with spaces, while the
// three letters of "abc" pass further down.
TEST_F(VoidSale, RefusalsChangeNothing) {
  openShiftFor(db(), cashierUser.id);
  int64_t p = addProduct(db(), "Bread", 1000, 700, 10);
  int64_t id = sell(cashier, cashBill({line(p, 1)}, 1000));
  struct Case {
    std::string reason;
    int status;
    std::string msg;
  } cases[] = {
      {"no", 400, "Write the reason for cancelling this sale."},
      {"   no   ", 400, "Write the reason for cancelling this sale."},
      {"", 400, "Write the reason for cancelling this sale."},
  };
  for (const auto& c : cases) {
    Resp r = cancel(id, c.reason);
    EXPECT_EQ(r.status, c.status) << c.reason;
    EXPECT_EQ(r.error(), c.msg);
  }
  EXPECT_EQ(saleRow(id)["status"], "completed");
  EXPECT_EQ(cancel(9999, "typo").status, 404);
  EXPECT_EQ(cancel(9999, "typo").error(), "Sale not found");
  // "mine" is long enough as a reason, so the 403 comes from the cashier's role.
  EXPECT_EQ(cashier.post("/api/sales/" + std::to_string(id) + "/void", {{"reason", "mine"}}).status,
            403);

  ASSERT_EQ(cancel(id, "abc").status, 200);
  // Counted after the first void, so a second one that put stock back again would show here as
  // well as in the stock level.
  int64_t moves = count("stock_movements");
  Resp again = cancel(id, "twice over");
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.error(), "This sale was already cancelled.");
  EXPECT_EQ(count("stock_movements"), moves);
  EXPECT_EQ(stockOf(p), 10);
  EXPECT_EQ(saleRow(id)["void_reason"], "abc");
  EXPECT_EQ(auditCount("sale.void"), 1);
}

// The trigger makes the void's audit insert fail. In SQLite, RAISE(ABORT) undoes just the
// statement it stops, so the changes to sale, stock and balance go away only if the server rolls
// back its whole transaction. Stock stays at 99 and the debt at 500, as the sale left them.
TEST_F(VoidSale, FailureInsideTheVoidLeavesEverythingAsItWas) {
  openShiftFor(db(), cashierUser.id);
  int64_t p = addProduct(db(), "Cement", 500, 400, 100);
  int64_t esi = addCustomer(db(), "Esi", 0, 0);
  int64_t id = sell(
      cashier,
      {{"items", {line(p, 1)}}, {"credit", 500}, {"customer_id", esi}, {"expected_total", 500}});
  db().exec(
      "CREATE TRIGGER fail_void BEFORE INSERT ON audit_log WHEN NEW.action = 'sale.void' "
      "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  EXPECT_EQ(cancel(id).status, 500);
  EXPECT_EQ(saleRow(id)["status"], "completed");
  EXPECT_EQ(stockOf(p), 99);
  EXPECT_EQ(db().queryInt("SELECT balance FROM customers WHERE id = ?", {esi}), 500);
}

// The first print is the original and gets no `sale.reprint` entry. Three prints thus give a
// `print_count` of 3 and two entries, numbered copy 1 and copy 2.
TEST_F(VoidSale, PrintsAreCountedAndCopiesAudited) {
  openShiftFor(db(), cashierUser.id);
  int64_t p = addProduct(db(), "Bread", 1000, 700, 10);
  int64_t id = sell(cashier, cashBill({line(p, 1)}, 1000));
  std::string path = "/api/sales/" + std::to_string(id) + "/printed";
  for (int i = 0; i < 3; ++i) {
    Resp r = (i == 1 ? admin : cashier).post(path);
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body, json({{"ok", true}}));
  }
  EXPECT_EQ(saleRow(id)["print_count"], 3);
  json copies = db().queryMaps(
      "SELECT username, entity, entity_id, details FROM audit_log WHERE action = 'sale.reprint' "
      "ORDER BY id");
  ASSERT_EQ(copies.size(), 2u);
  // The admin made the second print, which is the first copy.
  EXPECT_EQ(copies[0]["username"], "kofi");
  EXPECT_EQ(copies[0]["entity_id"], id);
  EXPECT_EQ(json::parse(copies[0]["details"].get<std::string>()),
            json({{"receipt_no", 1}, {"copy", 1}}));
  EXPECT_EQ(json::parse(copies[1]["details"].get<std::string>())["copy"], 2);

  // Another cashier may count a print of this sale too.
  Client esi = signedIn(server, "esi", "sales");
  EXPECT_EQ(esi.post(path).status, 200);
  EXPECT_EQ(saleRow(id)["print_count"], 4);

  Resp missing = cashier.post("/api/sales/424242/printed");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error(), "Sale not found");
  EXPECT_EQ(cashier.post("/api/sales/abc/printed").error(), "invalid id");
}

// Four threads of five prints make 20. One of them is the original whichever thread gets there
// first, so 19 are audited. A lost update would lower the counter, and two prints both taken for
// the first would lower the audit count.
TEST_F(VoidSale, ConcurrentPrintsEachCountOnce) {
  openShiftFor(db(), cashierUser.id);
  int64_t p = addProduct(db(), "Bread", 1000, 700, 10);
  int64_t id = sell(cashier, cashBill({line(p, 1)}, 1000));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Calls the function directly, so the threads share the database pool and not an HTTP
      // client.
      for (int i = 0; i < 5; ++i) recordPrint(db(), &cashierUser, id);
    });
  // Every thread must be joined before the counts are read, and before `id` and the other locals
  // they hold by reference go away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(saleRow(id)["print_count"], 20);
  EXPECT_EQ(auditCount("sale.reprint"), 19);
}

}  // namespace
}  // namespace zemora::test
