/*
 * Checks the stock movement list an admin reads over HTTP: order, fields, filters and row cap.
 * SetUp drives real requests on two products, so each test starts from the same seven rows, whose
 * later balances build on earlier ones. Tests fetch through list() and often reduce the answer to
 * its kinds. The inherited TearDown then compares stock with the latest balance, so rows a test
 * adds must keep both in step.
 */
#include <gtest/gtest.h>

#include <set>

#include "stock_fixture.h"

namespace zemora::test {
namespace {

class Movements : public StockTest {
 protected:
  // Movements of every kind: opening, delivery, sale, adjustments both
  // ways, and a completed count that found one missing.
  void SetUp() override {
    milo = product("Milo", 500, 100, 10);
    malt = product("Malt", 150, 90, 4);
    openShiftFor(db(), cashierUser.id);
    ASSERT_EQ(admin
                  .post("/api/stock/deliveries",
                        {{"supplier", "Nestle"},
                         {"items", {{{"product_id", milo}, {"qty", 5}, {"unit_cost", 100}}}}})
                  .status,
              200);
    ASSERT_EQ(cashier.post("/api/sales", cashBill({line(milo, 2)}, 1000)).status, 200);
    ASSERT_EQ(
        admin.post("/api/stock/adjust", {{"product_id", milo}, {"qty", -1}, {"reason", "damaged"}})
            .status,
        200);
    ASSERT_EQ(
        admin.post("/api/stock/adjust", {{"product_id", malt}, {"qty", 3}, {"reason", "found"}})
            .status,
        200);
    Resp start = admin.post("/api/stock/counts", {{"title", "Shelf"}});
    ASSERT_EQ(start.status, 200) << start.text;
    std::string count = "/api/stock/counts/" + std::to_string(start.body["id"].get<int64_t>());
    // Malt stands at 4 + 3 = 7 by now, so counting 6 makes the finish write a movement of -1.
    ASSERT_EQ(admin.put(count + "/items/" + std::to_string(malt), {{"counted", 6}}).status, 200);
    ASSERT_EQ(admin.post(count + "/finish").status, 200);
  }

  // A wrong status is recorded but not fatal, so the caller goes on with whatever body came back.
  json list(const std::string& query = "") {
    Resp r = admin.get("/api/stock/movements" + query);
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body;
  }
  static std::vector<std::string> kinds(const json& rows) {
    std::vector<std::string> out;
    for (const json& m : rows) out.push_back(m["kind"]);
    return out;
  }

  int64_t milo = 0, malt = 0;
};

TEST_F(Movements, NewestFirstWithEveryField) {
  json all = list();
  EXPECT_EQ(kinds(all), (std::vector<std::string>{"count", "adjust", "adjust", "sale", "delivery",
                                                  "opening", "opening"}));
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GT(all[i - 1]["id"], all[i]["id"]);
  // Index 2 is the Milo loss, since the Malt adjustment came later. Its balance is 10 + 5 - 2 - 1
  // = 12 and its value is -1 * 100.
  json damaged = all[2];
  EXPECT_EQ(damaged["product_id"], milo);
  EXPECT_EQ(damaged["name"], "Milo");
  EXPECT_EQ(damaged["qty"], -1);
  EXPECT_EQ(damaged["balance_after"], 12);
  EXPECT_EQ(damaged["unit_cost"], 100);
  EXPECT_EQ(damaged["value"], -100);
  EXPECT_EQ(damaged["ref_type"], "damaged");
  EXPECT_EQ(damaged["ref_id"], nullptr);
  EXPECT_EQ(damaged["note"], "Damaged");
  EXPECT_EQ(damaged["by_name"], "ama");
  EXPECT_TRUE(damaged.contains("at"));
  // The eleven fields named here plus id and kind make 13, so a field added to the answer fails
  // this line.
  EXPECT_EQ(damaged.size(), 13u);
  EXPECT_EQ(all[3]["by_name"], "kofi");
  EXPECT_EQ(all.back()["by_name"], nullptr);  // opening stock put in without a user
  EXPECT_EQ(all[0]["note"].get<std::string>().rfind("Stock count #", 0), 0u);
}

TEST_F(Movements, Filters) {
  // An empty kind, or a product_id such as abc or -1, leaves the filter off, while 4242 is a
  // usable id that matches nothing. Kinds are case-sensitive, and both date bounds are inclusive.
  struct Case {
    std::string query;
    std::vector<std::string> want;
  } cases[] = {
      {"?kind=losses", {"count", "adjust"}},
      {"?kind=sale", {"sale"}},
      {"?kind=delivery", {"delivery"}},
      {"?kind=adjust", {"adjust", "adjust"}},
      {"?kind=Sale", {}},
      {"?kind=", {"count", "adjust", "adjust", "sale", "delivery", "opening", "opening"}},
      {"?product_id=" + std::to_string(malt), {"count", "adjust", "opening"}},
      {"?product_id=" + std::to_string(malt) + "&kind=losses", {"count"}},
      {"?product_id=" + std::to_string(milo) + "&kind=losses", {"adjust"}},
      {"?product_id=abc", {"count", "adjust", "adjust", "sale", "delivery", "opening", "opening"}},
      {"?product_id=-1", {"count", "adjust", "adjust", "sale", "delivery", "opening", "opening"}},
      {"?product_id=4242", {}},
      {"?from=" + todayStr() + "&to=" + todayStr(),
       {"count", "adjust", "adjust", "sale", "delivery", "opening", "opening"}},
      {"?from=2001-01-01&to=2001-02-01", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(kinds(list(c.query)), c.want) << c.query;
  // Losses are the negative adjustments and counts only.
  for (const json& m : list("?kind=losses")) EXPECT_LT(m["qty"].get<int64_t>(), 0);

  Resp bad = admin.get("/api/stock/movements?from=2026-13-01");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error(), "Dates must look like 2026-10-17");
}

TEST_F(Movements, OnlyTheNewest3000AreListed) {
  {
    // One transaction gives the new rows consecutive ids, which the arithmetic on newest relies
    // on.
    Tx tx(db());
    for (int i = 0; i < 3001; ++i)
      moveStock(tx, StockMove{malt, 1, "adjust", 90, "found", 0, 0, ""});
    tx.commit();
  }
  int64_t newest = db().queryInt("SELECT max(id) FROM stock_movements");
  json rows = list("?product_id=" + std::to_string(malt));
  // Malt now has 3 + 3001 = 3004 movements, so the four oldest drop out, the loop's first among
  // them.
  ASSERT_EQ(rows.size(), 3000u);
  EXPECT_EQ(rows.front()["id"], newest);
  EXPECT_EQ(rows.back()["id"], newest - 2999);
  EXPECT_EQ(list().size(), 3000u);
  // Milo's four rows are older than the 3001 new ones yet still listed: the filter applies before
  // the cap.
  EXPECT_EQ(list("?product_id=" + std::to_string(milo)).size(), 4u);
}

}  // namespace
}  // namespace zemora::test
