/*
 * Checks how stored sales are found and shown again, through the list at /api/sales and the single
 * sale at /api/sales/ID. Most tests ring up real sales over HTTP with sell(), void some of them,
 * and compare what comes back; the list cap is tested with rows inserted straight into the table.
 * The same sale is often read as admin and as cashier, because the two get different rows and
 * different fields. Expected figures follow from the prices and costs given to the products.
 */
#include <gtest/gtest.h>

#include "sales_fixture.h"

namespace zemora::test {
namespace {

class SalesLookup : public SalesTest {
 protected:
  void SetUp() override {
    // Both users ring up sales in these tests, so each has an open shift before the first one.
    openShiftFor(db(), cashierUser.id);
    openShiftFor(db(), adminUser.id);
    // The numbers are price, cost and opening stock; the cost and profit figures below are worked
    // out from them.
    bread = addProduct(db(), "Bread", 1000, 700, 1000);
    milo = addProduct(db(), "Milo 1024g", 3000, 2000, 1000);
  }
  // Uses EXPECT because ASSERT cannot return from a function that gives back a value. An answer
  // object without a sale_id yields 0, and the test carries on.
  int64_t sell(Client& c, json body) {
    Resp r = c.post("/api/sales", body);
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("sale_id", int64_t{0});
  }
  // Keeps the order of the answer, so comparing the result checks the sorting as well as the
  // choice of sales.
  std::vector<int64_t> ids(const Resp& r) {
    std::vector<int64_t> out;
    for (auto& s : r.body["sales"]) out.push_back(s["id"]);
    return out;
  }
  int64_t bread = 0, milo = 0;
};

TEST_F(SalesLookup, FiltersByPeriodSellerStatusMethodAndText) {
  // Read before the clock is moved, since todayStr() follows the shifted clock.
  std::string today = todayStr();
  // Yesterday's sale.
  shiftClock(std::chrono::hours(-24));
  std::string yesterday = todayStr();
  int64_t old = sell(cashier, cashBill({line(bread, 1)}, 1000));
  // Puts the clock back so that only the first sale carries yesterday's date.
  shiftClock(std::chrono::hours(24));

  // Paid partly by card and partly in cash, so this sale has to turn up under both methods.
  int64_t a = sell(
      cashier,
      {{"items", {line(bread, 1)}}, {"card", 700}, {"cash_given", 300}, {"expected_total", 1000}});
  json named = cashBill({line(bread, 2)}, 2000);
  // The 1024 here matches the one in the product name "Milo 1024g": searching for it must find
  // this sale by customer and the next by item.
  named["customer_name"] = "Auntie 1024 Stores";
  int64_t b = sell(admin, named);
  int64_t c =
      sell(admin,
           {{"items", {line(milo, 1), line(bread, 3)}}, {"momo", 6000}, {"expected_total", 6000}});
  ASSERT_EQ(admin.post("/api/sales/" + std::to_string(a) + "/void", {{"reason", "mistake"}}).status,
            200);
  // Receipt numbers: old 1, a 2, b 3, c 4.

  struct Case {
    // With no dates the list covers today, and a from date alone covers just that day. A user_id
    // of 0 and an unknown status or method filter nothing. Text search ignores case and outer
    // blanks; q=3 finds receipt 3 but not sale c, which merely has 3 loaves on it.
    std::string query;
    std::vector<int64_t> want;
  } cases[] = {
      {"", {c, b, a}},
      {"?from=" + yesterday, {old}},
      {"?from=" + today + "&to=" + yesterday, {c, b, a, old}},
      {"?user_id=" + std::to_string(cashierUser.id), {a}},
      {"?user_id=0", {c, b, a}},
      {"?status=completed", {c, b}},
      {"?status=voided", {a}},
      {"?status=other", {c, b, a}},
      {"?method=cash", {b, a}},
      {"?method=card", {a}},
      {"?method=momo", {c}},
      {"?method=credit", {}},
      {"?method=cheque", {c, b, a}},
      {"?q=3", {b}},
      {"?q=1024", {c, b}},
      {"?q=%20milo%20", {c}},
      {"?q=AUNTIE", {b}},
      {"?q=%25", {c, b, a}},
      {"?q=zzz", {}},
      {"?status=completed&method=cash", {b}},
  };
  for (const auto& cs : cases) {
    Resp r = admin.get("/api/sales" + cs.query);
    ASSERT_EQ(r.status, 200) << cs.query << r.text;
    EXPECT_EQ(ids(r), cs.want) << cs.query;
  }

  // The answer reports the range it really used, so reversed dates come back in the right order.
  Resp swapped = admin.get("/api/sales?from=" + today + "&to=" + yesterday);
  EXPECT_EQ(swapped.body["from"], yesterday);
  EXPECT_EQ(swapped.body["to"], today);
  EXPECT_EQ(admin.get("/api/sales?from=17-10-2026").error(), "Dates must look like 2026-10-17");

  // A cashier always gets only their own sales.
  Resp own = cashier.get("/api/sales?user_id=" + std::to_string(adminUser.id));
  // The admin's id in the query is ignored, and the cashier's voided sale is still listed.
  EXPECT_EQ(ids(own), std::vector<int64_t>{a});
}

TEST_F(SalesLookup, RowsCarryFiguresAndCostsOnlyForAdmins) {
  // Total 3000 + 3 * 1000 = 6000, so 7000 in cash leaves 1000 change. Cost is 2000 + 3 * 700 =
  // 4100, which makes the profit 1900. The items figure counts pieces, 1 + 3 = 4, not lines.
  int64_t id = sell(
      cashier,
      {{"items", {line(milo, 1), line(bread, 3)}}, {"cash_given", 7000}, {"expected_total", 6000}});
  Resp asAdmin = admin.get("/api/sales");
  ASSERT_EQ(asAdmin.body["sales"].size(), 1u);
  json row = asAdmin.body["sales"][0];
  EXPECT_EQ(row["id"], id);
  EXPECT_EQ(row["receipt_no"], 1);
  EXPECT_EQ(row["cashier"], "ama");
  EXPECT_EQ(row["user_id"], cashierUser.id);
  EXPECT_EQ(row["items"], 4);
  EXPECT_EQ(row["total"], 6000);
  EXPECT_EQ(row["paid_cash"], 6000);
  EXPECT_EQ(row["amount_given"], 7000);
  EXPECT_EQ(row["change_given"], 1000);
  EXPECT_EQ(row["cost_total"], 4100);
  EXPECT_EQ(row["profit"], 1900);
  // Only the presence of these keys is checked, so a null value passes.
  for (const char* key : {"created_at", "customer_name", "subtotal", "discount", "paid_momo",
                          "paid_card", "paid_credit", "status", "void_reason", "print_count"})
    EXPECT_TRUE(row.contains(key)) << key;

  json mine = cashier.get("/api/sales").body["sales"][0];
  EXPECT_FALSE(mine.contains("cost_total"));
  EXPECT_FALSE(mine.contains("profit"));
  EXPECT_EQ(mine["items"], 4);
}

TEST_F(SalesLookup, ListStopsAtTwoThousandNewestFirst) {
  // Sales put in directly: the cap is about the list, not about selling.
  int64_t user = cashierUser.id;
  withTx(db(), [&](Tx& tx) {
    for (int i = 1; i <= 2005; ++i)
      tx.insert(
          "INSERT INTO sales(receipt_no, created_at, user_id, subtotal, total, cost_total, "
          "paid_cash, amount_given) VALUES(?,?,?,100,100,50,100,100)",
          {i, nowStr(), user});
  });
  Resp r = admin.get("/api/sales");
  ASSERT_EQ(r.status, 200);
  ASSERT_EQ(r.body["sales"].size(), 2000u);
  EXPECT_EQ(r.body["sales"][0]["receipt_no"], 2005);
  // 2000 rows counted down from receipt 2005 end at 2005 - 1999 = 6; the five oldest are cut off.
  EXPECT_EQ(r.body["sales"][1999]["receipt_no"], 6);
  // These sales were inserted without any lines, and they must still be listed.
  EXPECT_EQ(r.body["sales"][0]["items"], 0);
}

TEST_F(SalesLookup, OneSaleWithItsLinesAndReceipt) {
  int64_t p = addProduct(db(), "Sugar", 150, 100, 100);
  int64_t box = addPack(db(), p, "Box", 10, 1400);
  // Two boxes at their own price of 1400, not ten times 150, plus one bread: 2800 + 1000 = 3800.
  int64_t id = sell(cashier, cashBill({line(p, 2, box), line(bread, 1)}, 3800));

  Resp asAdmin = admin.get("/api/sales/" + std::to_string(id));
  ASSERT_EQ(asAdmin.status, 200) << asAdmin.text;
  json sale = asAdmin.body["sale"];
  EXPECT_EQ(sale["id"], id);
  EXPECT_EQ(sale["cashier"], "ama");
  EXPECT_TRUE(sale["voided_by_name"].is_null());
  // Two boxes of 10 pieces at cost 100 plus one bread at 700: 2000 + 700.
  EXPECT_EQ(sale["cost_total"], 2700);
  EXPECT_TRUE(sale.contains("client_ref"));
  EXPECT_TRUE(sale.contains("void_shift_id"));
  json items = asAdmin.body["items"];
  ASSERT_EQ(items.size(), 2u);
  // Comparing the whole object also catches extra keys; the row id is unknown beforehand, so it is
  // taken from the answer. Unit cost is per box, 10 * 100 = 1000, and profit is 2800 - 2 * 1000 =
  // 800.
  EXPECT_EQ(items[0], json({{"id", items[0]["id"]},
                            {"product_id", p},
                            {"name", "Sugar (Box)"},
                            {"qty", 2},
                            {"unit_price", 1400},
                            {"line_total", 2800},
                            {"pack_id", box},
                            {"pack_qty", 10},
                            {"unit_cost", 1000},
                            {"profit", 800}}));
  EXPECT_TRUE(items[1]["pack_id"].is_null());
  EXPECT_EQ(asAdmin.body["receipt"]["sale_id"], id);
  // Plain json sorts its keys, so the raw text is parsed again to see which key was really sent
  // first.
  auto ordered = ordered_json::parse(asAdmin.text);
  EXPECT_EQ(ordered["receipt"].begin().key(), "sale_id");

  Resp own = cashier.get("/api/sales/" + std::to_string(id));
  ASSERT_EQ(own.status, 200);
  EXPECT_FALSE(own.body["sale"].contains("cost_total"));
  EXPECT_FALSE(own.body["items"][0].contains("unit_cost"));
  EXPECT_FALSE(own.body["items"][0].contains("profit"));
  EXPECT_EQ(own.body["items"][0]["line_total"], 2800);

  Client esi = signedIn(server, "esi", "sales");
  // The list silently leaves out other people's sales, but opening one directly is refused.
  Resp other = esi.get("/api/sales/" + std::to_string(id));
  EXPECT_EQ(other.status, 403);
  EXPECT_EQ(other.error(), "You can only open your own sales.");
  EXPECT_EQ(admin.get("/api/sales/99999").error(), "Sale not found");
  EXPECT_EQ(admin.get("/api/sales/99999").status, 404);
  EXPECT_EQ(admin.get("/api/sales/x1").error(), "invalid id");
}

TEST_F(SalesLookup, VoidedSaleShowsWhoCancelledItAndWhy) {
  int64_t id = sell(cashier, cashBill({line(bread, 1)}, 1000));
  ASSERT_EQ(
      admin.post("/api/sales/" + std::to_string(id) + "/void", {{"reason", "duplicate"}}).status,
      200);
  Resp r = cashier.get("/api/sales/" + std::to_string(id));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["sale"]["status"], "voided");
  EXPECT_EQ(r.body["sale"]["void_reason"], "duplicate");
  EXPECT_EQ(r.body["sale"]["voided_by_name"], "kofi");
  EXPECT_EQ(cashier.get("/api/sales?status=voided").body["sales"][0]["void_reason"], "duplicate");
  EXPECT_EQ(cashier.get("/api/sales?status=completed").body["sales"].size(), 0u);
}

}  // namespace
}  // namespace zemora::test
