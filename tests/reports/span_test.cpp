// Lines are read by the range of sale ids a period's sales span. A sale
// whose time is out of step with its id (the clock was put back) lies
// inside another period's range and must still count only in its own.
#include "report_shop.h"

namespace zemora::test {
namespace {

class Spans : public ReportShop {
 protected:
  Spans() {
    tea = product("Tea", 500, 300, "pc", 0, 0, 100, "2026-03-01 07:00:00");
    bread = product("Bread", 1000, 600, "loaf", 0, 0, 100, "2026-03-01 07:00:00");
    openShift(kofiUser, "2026-03-01 08:00:00", 0);
    first = sale("2026-03-02 09:00:00", kofiUser, {{tea, 1}}, {.cash = 500});
    // The clock was a day behind for this one.
    early = sale("2026-03-01 09:30:00", kofiUser, {{bread, 4}}, {.cash = 4000});
    voided = sale("2026-03-02 10:00:00", kofiUser, {{bread, 2}}, {.cash = 2000});
    voidSale(voided, adminUser, "2026-03-02 10:01:00", "Rang twice");
    last = sale("2026-03-02 11:00:00", kofiUser, {{tea, 2}, {bread, 1}}, {.cash = 2000});
    setNow("2026-03-02 12:00:00");
  }
  int64_t tea = 0, bread = 0, first = 0, early = 0, voided = 0, last = 0;
};

TEST_F(Spans, ASaleOutOfTimeOrderCountsOnItsOwnDay) {
  struct Case {
    const char* day;
    int64_t items, teaQty, breadQty, breadReceipts;
  } cases[] = {
      {"2026-03-02", 1 + 2 + 1, 3, 1, 1},
      {"2026-03-01", 4, 0, 4, 1},
  };
  for (const Case& c : cases) {
    std::string range = std::string("?from=") + c.day;
    EXPECT_EQ(get("/api/reports/summary" + range)["sales"]["items"], c.items) << c.day;
    EXPECT_EQ(get("/api/reports/day?date=" + std::string(c.day))["items"], c.items) << c.day;
    int64_t teaQty = 0, breadQty = 0, breadReceipts = 0;
    json products = get("/api/reports/products" + range)["products"];
    for (const json& p : products) {
      if (p["product_id"] == tea) teaQty = p["qty"];
      if (p["product_id"] == bread) {
        breadQty = p["qty"];
        breadReceipts = p["receipts"];
      }
    }
    EXPECT_EQ(teaQty, c.teaQty) << c.day;
    EXPECT_EQ(breadQty, c.breadQty) << c.day;
    EXPECT_EQ(breadReceipts, c.breadReceipts) << c.day;
  }
  json d = get("/api/reports/dashboard");
  EXPECT_EQ(d["today"]["items"], 4);
  EXPECT_EQ(d["yesterday"]["items"], 4);
  EXPECT_EQ(d["month"]["items"], 8);
  EXPECT_EQ(d["top"][0]["product_id"], bread);
  EXPECT_EQ(d["top"][0]["qty"], 5);
  EXPECT_EQ(d["top"][0]["revenue"], 5000);
}

}  // namespace
}  // namespace zemora::test

namespace zemora::test {
namespace {

class ProductIds : public ReportShop {};

// Sums go into an array indexed by product id; an id far beyond it (set by
// hand, or by an import) is summed all the same.
TEST_F(ProductIds, AnyIdIsSummed) {
  int64_t small = product("Tea", 500, 300, "pc", 0, 0, 100, "2026-03-01 07:00:00");
  db().exec(
      "INSERT INTO products(id, name, sell_price, cost_price, stock, created_at, updated_at) "
      "VALUES(5000000, 'Far', 1000, 700, 0, '2026-03-01 07:00:00', '2026-03-01 07:00:00')");
  move(5000000, 10, "opening", 700, "2026-03-01 07:00:00");
  openShift(kofiUser, "2026-03-01 08:00:00", 0);
  sale("2026-03-01 09:00:00", kofiUser, {{5000000, 2}, {small, 1}}, {.cash = 2500});
  sale("2026-03-01 10:00:00", kofiUser, {{5000000, 1}}, {.cash = 1000});
  setNow("2026-03-01 12:00:00");
  json p = get("/api/reports/products?from=2026-03-01")["products"];
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]["product_id"], 5000000);
  EXPECT_EQ(p[0]["qty"], 3);
  EXPECT_EQ(p[0]["revenue"], 3000);
  EXPECT_EQ(p[0]["profit"], 900);
  EXPECT_EQ(p[0]["receipts"], 2);
  EXPECT_EQ(p[1]["product_id"], small);
  EXPECT_EQ(get("/api/reports/dashboard")["top"][0]["product_id"], 5000000);
}

}  // namespace
}  // namespace zemora::test
