// Opening, showing, listing and closing shifts through the API.
#include <gtest/gtest.h>

#include "till_fixture.h"

namespace zemora::test {
namespace {

using ShiftsTest = TillTest;

TEST_F(ShiftsTest, OpeningTwiceGivesTheSameShiftAndOneAuditEntry) {
  EXPECT_EQ(kofi.get("/api/shifts/current").body, json({{"shift", nullptr}}));
  int64_t id = openShift(kofi, 5000);
  EXPECT_GT(id, 0);
  // The second request neither opens a shift nor changes the float: 9999 is ignored, and the row
  // and the audit entry keep 5000.
  EXPECT_EQ(openShift(kofi, 9999), id);
  EXPECT_EQ(auditCount("shift.open"), 1);
  EXPECT_EQ(lastAudit("shift.open"), json({{"opening_float", 5000}}));
  EXPECT_EQ(db().queryInt("SELECT opening_float FROM shifts WHERE id = ?", {id}), 5000);
  // Another user's shift is their own.
  EXPECT_NE(openShift(esi, 0), id);
}

TEST_F(ShiftsTest, OpeningRefusesBadFloats) {
  struct Case {
    json body;
    int status;
    std::string error;
  } cases[] = {
      {{{"opening_float", -1}}, 400, "The starting cash cannot be negative."},
      {{{"opening_float", "100"}},
       400,
       "Invalid request: \"opening_float\" must be a whole number"},
      {{{"opening_float", 1.5}}, 400, "Invalid request: \"opening_float\" must be a whole number"},
  };
  // Zero is a valid float elsewhere in these tests, so -1 is the first value below the limit. Text
  // and fractions are refused rather than converted or rounded.
  for (const auto& c : cases) {
    Resp r = kofi.post("/api/shifts", c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM shifts"), 0);
}

TEST_F(ShiftsTest, CurrentShowsExpectedCashToAdminsOnly) {
  int64_t k = openShift(kofi, 1000);
  int64_t a = openShift(admin, 2000);
  // Cash 500 and MoMo 300 make the sales total of 800 that the cashier sees.
  insertSale({.user = kofiUser.id, .shift = k, .cash = 500, .momo = 300});
  Resp rk = kofi.get("/api/shifts/current");
  ASSERT_EQ(rk.status, 200);
  EXPECT_EQ(rk.body["shift"]["id"], k);
  EXPECT_EQ(rk.body["shift"]["opening_float"], 1000);
  EXPECT_EQ(rk.body["shift"]["status"], "open");
  // This compares the whole object, so it fails if expected_cash or any other figure is added to
  // what a cashier gets during an open shift.
  EXPECT_EQ(
      rk.body["figures"],
      json({{"sales_count", 1}, {"sales_total", 800}, {"momo_sales", 300}, {"credit_sales", 0}}));
  // The admin gets all twelve figures, but for their own shift. It has no sales, so the expected
  // cash is just the 2000 float and kofi's sale does not count in it.
  Resp ra = admin.get("/api/shifts/current");
  EXPECT_EQ(ra.body["shift"]["id"], a);
  EXPECT_EQ(ra.body["figures"].size(), 12u);
  EXPECT_EQ(ra.body["figures"]["expected_cash"], 2000);
}

// Expected cash is 5000 float + 12000 cash sales + 3000 collected - 2000 refunded - 1000 paid out
// = 17000. Counting 16500 gives a variance of -500, so a shortage is negative.
TEST_F(ShiftsTest, CashUpStoresTheSnapshotAndTheVariance) {
  int64_t s = openShift(kofi, 5000);
  insertSale({.user = kofiUser.id, .shift = s, .cash = 10000});
  // A voided cash sale stays in cash_sales and appears again in refunds, so its 2000 cancels out
  // in the expected cash.
  insertSale({.user = kofiUser.id, .shift = s, .cash = 2000, .voided = true, .voidShift = s});
  // None of these three parts is cash, so the sale adds 550 to the sales but nothing to the
  // drawer.
  insertSale({.user = kofiUser.id, .shift = s, .momo = 400, .card = 100, .credit = 50});
  ASSERT_EQ(kofi.post("/api/expenses", {{"category", "Transport"}, {"amount", 1000}}).status, 200);
  int64_t cust = admin.post("/api/customers", {{"name", "Yaw Mensah"}}).body["id"];
  // Made without a shift, this sale puts 3000 on the customer's account while the shift's
  // credit_sales stays at the 50 from above.
  creditSale(cust, 3000);
  // The payment has to come before the close: it is recorded on kofi's open shift and becomes the
  // 3000 of collections.
  ASSERT_EQ(kofi.post("/api/customers/" + std::to_string(cust) + "/payments",
                      {{"amount", 3000}, {"method", "cash"}})
                .status,
            200);

  Resp r = kofi.post("/api/shifts/" + std::to_string(s) + "/close",
                     {{"counted_cash", 16500}, {"note", "  short by five  "}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["id"], s);
  EXPECT_EQ(r.body["counted_cash"], 16500);
  EXPECT_EQ(r.body["expected_cash"], 17000);
  EXPECT_EQ(r.body["variance"], -500);
  // The cashier sees the full figures once the count is in.
  EXPECT_EQ(r.body["figures"]["cash_sales"], 12000);
  EXPECT_EQ(r.body["figures"]["refunds"], 2000);
  EXPECT_EQ(r.body["figures"]["payouts"], 1000);
  EXPECT_EQ(r.body["figures"]["collections"], 3000);

  json row = db().queryMap("SELECT * FROM shifts WHERE id = ?", {s});
  // The close writes the figures into the shift row itself. sales_count is 2 because the voided
  // sale is left out, and the note is stored trimmed.
  json want = {{"status", "closed"},    {"closed_by", kofiUser.id},
               {"counted_cash", 16500}, {"expected_cash", 17000},
               {"variance", -500},      {"cash_sales", 12000},
               {"momo_sales", 400},     {"card_sales", 100},
               {"credit_sales", 50},    {"refunds", 2000},
               {"payouts", 1000},       {"collections", 3000},
               {"sales_count", 2},      {"close_note", "short by five"}};
  // Only the listed columns are compared, and a mismatch prints the name of its column.
  for (auto& [k, v] : want.items()) EXPECT_EQ(row[k], v) << k;
  EXPECT_TRUE(row["closed_at"].is_string());
  EXPECT_EQ(lastAudit("shift.close"),
            json({{"counted", 16500}, {"expected", 17000}, {"variance", -500}}));
  // No open shift any more; closing again is refused.
  EXPECT_EQ(kofi.get("/api/shifts/current").body["shift"], nullptr);
  // A different count is sent, so a second close that went through would have overwritten the
  // stored 16500.
  Resp again = kofi.post("/api/shifts/" + std::to_string(s) + "/close", {{"counted_cash", 1}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.error(), "This shift is already closed.");
  // A new shift is a new row.
  EXPECT_NE(openShift(kofi, 0), s);
}

TEST_F(ShiftsTest, CloseRefusals) {
  int64_t k = openShift(kofi, 100);
  std::string path = "/api/shifts/" + std::to_string(k) + "/close";
  // The client is part of the case because one refusal depends on who asks. It is a pointer to the
  // fixture's signed-in client, so no case needs a new sign-in.
  struct Case {
    Client* who;
    std::string path;
    json body;
    int status;
    std::string error;
  } cases[] = {
      {&kofi, path, {{"note", "x"}}, 400, "Count the cash in the drawer and enter the amount."},
      {&kofi,
       path,
       {{"counted_cash", nullptr}},
       400,
       "Count the cash in the drawer and enter the amount."},
      {&kofi,
       path,
       {{"counted_cash", -1}},
       400,
       "Count the cash in the drawer and enter the amount."},
      {&esi, path, {{"counted_cash", 100}}, 403, "You can only close your own shift."},
      {&kofi, "/api/shifts/9999/close", {{"counted_cash", 100}}, 404, "Shift not found"},
      {&kofi, "/api/shifts/abc/close", {{"counted_cash", 100}}, 400, "invalid id"},
  };
  // A missing, null or negative count gets the same message. The last three cases send a valid
  // count of 100, so their refusals come from the owner or the id alone.
  for (auto& c : cases) {
    Resp r = c.who->post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.error(), c.error) << c.body;
  }
  // After all six refusals the shift is still open and no close was audited.
  EXPECT_EQ(db().queryText("SELECT status FROM shifts WHERE id = ?", {k}), "open");
  EXPECT_EQ(auditCount("shift.close"), 0);
}

// A count of 0 must not be taken for a missing one: 0 - 700 gives a variance of -700. closed_by
// names the admin who closed the shift, not the cashier who opened it.
TEST_F(ShiftsTest, ZeroIsACountAndAnAdminClosesForTheCashier) {
  int64_t k = openShift(kofi, 700);
  Resp r = admin.post("/api/shifts/" + std::to_string(k) + "/close", {{"counted_cash", 0}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["variance"], -700);
  EXPECT_EQ(db().queryInt("SELECT closed_by FROM shifts WHERE id = ?", {k}), adminUser.id);
  // std::nullopt here means SQL NULL: a close without a note stores no text at all.
  EXPECT_EQ(db().queryText("SELECT close_note FROM shifts WHERE id = ?", {k}), std::nullopt);
}

TEST_F(ShiftsTest, RefundOfAnEarlierShiftGoesToTheShiftThatPaidIt) {
  int64_t a = openShift(kofi, 0);
  int64_t sale = insertSale({.user = kofiUser.id, .shift = a, .cash = 2500});
  // Shift a has to be closed before the void, so that its stored snapshot still counts the sale as
  // completed.
  ASSERT_EQ(
      kofi.post("/api/shifts/" + std::to_string(a) + "/close", {{"counted_cash", 2500}}).status,
      200);
  int64_t b = openShift(admin, 10000);
  // The sale stays with shift a, while the refund is charged to the admin's shift b.
  voidSale(sale, b, "Customer returned it");

  // The figures are worked out anew on each request, so the void shows in them: sales_count drops
  // to 0 and void_count is 1. cash_sales keeps its 2500 because that money did come into this
  // drawer.
  json fa = admin.get("/api/shifts/" + std::to_string(a)).body;
  EXPECT_EQ(fa["figures"]["cash_sales"], 2500);
  EXPECT_EQ(fa["figures"]["sales_count"], 0);
  EXPECT_EQ(fa["figures"]["void_count"], 1);
  EXPECT_EQ(fa["shift"]["sales_count"], 1);  // the snapshot stays
  // Refunds are listed under the shift that paid them, so this list is empty and the sale appears
  // under shift b.
  EXPECT_EQ(fa["refunds"], json::array());
  json fb = admin.get("/api/shifts/" + std::to_string(b)).body;
  EXPECT_EQ(fb["figures"]["refunds"], 2500);
  // 10000 float less the 2500 refund. Shift b took no cash for this sale.
  EXPECT_EQ(fb["figures"]["expected_cash"], 7500);
  ASSERT_EQ(fb["refunds"].size(), 1u);
  EXPECT_EQ(fb["refunds"][0]["id"], sale);
  EXPECT_EQ(fb["refunds"][0]["paid_cash"], 2500);
  EXPECT_EQ(fb["refunds"][0]["void_reason"], "Customer returned it");
}

TEST_F(ShiftsTest, ShiftDetailListsSalesPayoutsAndRefunds) {
  int64_t s = openShift(kofi, 0);
  int64_t s1 = insertSale({.user = kofiUser.id, .shift = s, .cash = 100});
  int64_t s2 = insertSale({.user = kofiUser.id,
                           .shift = s,
                           .momo = 200,
                           .voided = true,
                           .voidShift = s});  // no cash: not a refund row
  int64_t e1 = kofi.post("/api/expenses", {{"category", "Food"}, {"amount", 40}}).body["id"];
  int64_t e2 = kofi.post("/api/expenses", {{"category", "Water"}, {"amount", 10}}).body["id"];
  // Removes one of the two pay-outs, so the list and the expected cash below must both leave out
  // its 10.
  ASSERT_EQ(admin.del("/api/expenses/" + std::to_string(e2)).status, 200);

  Resp r = admin.get("/api/shifts/" + std::to_string(s));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["shift"]["cashier"], "kofi");
  EXPECT_EQ(r.body["shift"]["closed_by_name"], nullptr);
  // Voided sales stay in the list with their status, and the older sale comes first.
  ASSERT_EQ(r.body["sales"].size(), 2u);
  EXPECT_EQ(r.body["sales"][0]["id"], s1);
  EXPECT_EQ(r.body["sales"][1]["id"], s2);
  EXPECT_EQ(r.body["sales"][1]["status"], "voided");
  EXPECT_EQ(r.body["sales"][0].size(), 9u);
  ASSERT_EQ(r.body["payouts"].size(), 1u);
  // Sent without a description, the expense shows null there and not an empty text.
  EXPECT_EQ(r.body["payouts"][0], json({{"id", e1},
                                        {"spent_on", todayStr()},
                                        {"category", "Food"},
                                        {"description", nullptr},
                                        {"amount", 40}}));
  EXPECT_EQ(r.body["refunds"], json::array());
  // Float 0 + cash sale 100 - pay-out 40 = 60. The voided MoMo sale takes nothing out of the
  // drawer.
  EXPECT_EQ(r.body["figures"]["expected_cash"], 60);

  EXPECT_EQ(admin.get("/api/shifts/9999").status, 404);
  EXPECT_EQ(admin.get("/api/shifts/9999").error(), "Not found");
}

TEST_F(ShiftsTest, CashiersCannotReadOtherShifts) {
  int64_t e = openShift(esi, 100);
  // Covers both the list and the detail of one shift. The detail uses esi's real shift, so the 403
  // comes from the role and not from an unknown id.
  for (const std::string& path : {std::string("/api/shifts"), "/api/shifts/" + std::to_string(e)}) {
    Resp r = kofi.get(path);
    EXPECT_EQ(r.status, 403) << path;
    EXPECT_EQ(r.error(), "Only an admin can do this.");
  }
  // Asking for the current shift is allowed to a cashier, but looks only at their own: esi's open
  // shift does not show up.
  EXPECT_EQ(kofi.get("/api/shifts/current").body["shift"], nullptr);
  // A new client that has not signed in gets 401, unlike the signed-in cashier's 403.
  Client anon(server.port());
  EXPECT_EQ(anon.get("/api/shifts/current").status, 401);
}

TEST_F(ShiftsTest, ListKeepsOldOpenShiftsWithLiveFigures) {
  // The clock goes back before both shifts are opened, so they really start a week ago. It must
  // come forward again before today's shift is opened.
  shiftClock(std::chrono::hours(-24 * 7));
  int64_t old = openShift(kofi, 300);
  int64_t oldClosed = openShift(esi, 0);
  ASSERT_EQ(
      esi.post("/api/shifts/" + std::to_string(oldClosed) + "/close", {{"counted_cash", 0}}).status,
      200);
  shiftClock(std::chrono::hours(24 * 7));
  int64_t today = openShift(admin, 50);
  ASSERT_EQ(
      admin.post("/api/shifts/" + std::to_string(today) + "/close", {{"counted_cash", 50}}).status,
      200);
  // Sold today on the week-old shift, which is still open. Its live figure must therefore be 300 +
  // 25 = 325.
  insertSale({.user = kofiUser.id, .shift = old, .cash = 25});

  // Without dates the list holds today's shifts and, whatever their age, those still open. That
  // leaves out oldClosed, so two of the three shifts come back, newest first.
  Resp r = admin.get("/api/shifts");
  ASSERT_EQ(r.status, 200);
  ASSERT_EQ(r.body.size(), 2u);
  EXPECT_EQ(r.body[0]["id"], today);
  EXPECT_EQ(r.body[0]["closed_by_name"], "ama");
  // Live figures are added only while a shift is open. Today's shift is closed and has its stored
  // ones.
  EXPECT_FALSE(r.body[0].contains("live"));
  EXPECT_EQ(r.body[1]["id"], old);
  EXPECT_EQ(r.body[1]["cashier"], "kofi");
  EXPECT_EQ(r.body[1]["live"]["expected_cash"], 325);

  // The week-old closed shift shows up when its day is asked for.
  std::string day =
      db().queryText("SELECT substr(opened_at, 1, 10) FROM shifts WHERE id = ?", {oldClosed})
          .value();
  // Both shifts opened on that day are returned, the later one first, and today's shift falls
  // outside the period.
  Resp w = admin.get("/api/shifts?from=" + day + "&to=" + day);
  ASSERT_EQ(w.body.size(), 2u);
  EXPECT_EQ(w.body[0]["id"], oldClosed);
  EXPECT_EQ(w.body[1]["id"], old);
  EXPECT_EQ(admin.get("/api/shifts?from=nope").status, 400);
}

TEST_F(ShiftsTest, ListLeavesOutFiguresThatCannotBeComputed) {
  // No request opens a drawer with such a float any more; an older database may hold one.
  int64_t k = openShift(kofi, 0);
  // The largest int64_t plus 1 of cash does not fit, so the expected cash cannot be worked out.
  // The value is written straight into the row of a shift opened normally with 0.
  db().exec("UPDATE shifts SET opening_float = ? WHERE id = ?", {INT64_MAX, k});
  insertSale({.user = kofiUser.id, .shift = k, .cash = 1});
  Resp r = admin.get("/api/shifts");
  // One shift that cannot be computed must not fail the whole list: it is still shown, just
  // without its live figures.
  ASSERT_EQ(r.status, 200);
  ASSERT_EQ(r.body.size(), 1u);
  EXPECT_FALSE(r.body[0].contains("live"));
  // Closing it cannot compute the expected cash either: refused, left open.
  Resp c = kofi.post("/api/shifts/" + std::to_string(k) + "/close", {{"counted_cash", 1}});
  EXPECT_EQ(c.status, 400);
  EXPECT_EQ(c.error(), "That amount is too large.");
  EXPECT_EQ(db().queryText("SELECT status FROM shifts WHERE id = ?", {k}), "open");
}

}  // namespace
}  // namespace zemora::test
