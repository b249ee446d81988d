// Profit and loss, sales by product, staff figures and the stock list on
// the fixture shop, every figure checked by hand.
#include "fixture_shop.h"

namespace zemora::test {
namespace {

class PeriodReports : public FixtureShop {};

TEST_F(PeriodReports, SummaryOfTheMonthSoFar) {
  // Asked the wrong way round: the days are put in order.
  json s = get("/api/reports/summary?from=2026-03-04&to=2026-03-01");
  json want = json::parse(R"({
    "from": "2026-03-01", "to": "2026-03-04",
    "sales": {"count": 5, "gross": 14000, "discount": 100, "net": 13900, "cost": 11360,
              "profit": 2540, "cash": 8000, "momo": 2900, "card": 500, "credit": 2500,
              "items": 24},
    "expenses": [{"category": "Transport", "amount": 1500, "entries": 1},
                 {"category": "Food", "amount": 700, "entries": 1}],
    "expenses_total": 2200,
    "stock_losses": [{"reason": "Stock count shortages", "amount": 8000, "qty": 1},
                     {"reason": "damaged", "amount": 4000, "qty": 2}],
    "stock_loss_total": 12000,
    "stock_gain_total": 320,
    "net_profit": -11340,
    "voids": {"count": 1, "total": 2500},
    "collected": 1000,
    "cash_ups": {"short": 500, "over": 0, "shifts": 1},
    "series": [{"day": "2026-03-03", "receipts": 3, "sales": 5400, "profit": 840},
               {"day": "2026-03-04", "receipts": 2, "sales": 8500, "profit": 1700}],
    "purchases": 104000
  })");
  EXPECT_EQ(s, want);
}

// D was made on the 3rd and voided on the 4th: it counts among the 3rd's
// voids only. The sale at 00:00:00 belongs to the 4th.
TEST_F(PeriodReports, SummaryOfSingleDays) {
  struct Case {
    const char* day;
    std::vector<Want> wants;
  } cases[] = {
      {"2026-03-03",
       {{"/sales/count", 3},
        {"/sales/net", 5400},
        {"/sales/items", 11},
        {"/voids", {{"count", 1}, {"total", 2500}}},
        {"/collected", 0},
        {"/cash_ups", {{"short", 0}, {"over", 0}, {"shifts", 0}}},
        {"/stock_losses", {{{"reason", "Stock count shortages"}, {"amount", 8000}, {"qty", 1}}}},
        {"/net_profit", 840 - 1500 - 8000},
        {"/purchases", 0}}},
      {"2026-03-04",
       {{"/sales/count", 2},
        {"/sales/net", 8500},
        {"/sales/items", 13},
        {"/voids", {{"count", 0}, {"total", 0}}},
        {"/collected", 1000},
        {"/cash_ups", {{"short", 500}, {"over", 0}, {"shifts", 1}}},
        {"/stock_losses", json::array()},
        {"/stock_gain_total", 320},
        {"/expenses", {{{"category", "Food"}, {"amount", 700}, {"entries", 1}}}},
        {"/net_profit", 1700 + 320 - 700}}},
      {"2026-02-27",
       {{"/from", "2026-02-27"},
        {"/to", "2026-02-27"},
        {"/sales/count", 1},
        {"/cash_ups", {{"short", 0}, {"over", 0}, {"shifts", 1}}},
        {"/stock_losses", {{{"reason", "expired"}, {"amount", 800}, {"qty", 10}}}},
        {"/net_profit", 1000 - 800}}},
  };
  for (const Case& c : cases)
    expectMembers(get(std::string("/api/reports/summary?from=") + c.day), c.wants, c.day);
}

TEST_F(PeriodReports, SalesByProductAndCategory) {
  json p = get("/api/reports/products?from=2026-02-27&to=2026-03-04");
  // Milo: A 2, C 1, F 1, G 2 (D is voided). Sugar: B's 2 boxes of 12 and
  // 3 pieces in one sale, E 5, G 10.
  json want = {
      {"from", "2026-02-27"},
      {"to", "2026-03-04"},
      {"products",
       {{{"product_id", milo},
         {"name", "Milo 400g"},
         {"unit", "tin"},
         {"category", "Drinks"},
         {"qty", 6},
         {"revenue", 15000},
         {"cost", 12000},
         {"profit", 3000},
         {"receipts", 4},
         {"stock", 44}},
        {{"product_id", sugar},
         {"name", "Sugar cube"},
         {"unit", "pc"},
         {"category", "Food"},
         {"qty", 42},
         {"revenue", 4000},
         {"cost", 3360},
         {"profit", 640},
         {"receipts", 3},
         {"stock", 157}}}},
      {"categories",
       {{{"category", "Drinks"}, {"qty", 6}, {"revenue", 15000}, {"profit", 3000}},
        {{"category", "Food"}, {"qty", 42}, {"revenue", 4000}, {"profit", 640}}}},
  };
  EXPECT_EQ(p, want);

  // The answer is written as text: it must read exactly as the json would.
  Resp raw = admin.get("/api/reports/products?from=2026-02-27&to=2026-03-04");
  EXPECT_EQ(raw.text, want.dump() + "\n");
  EXPECT_EQ(raw.header("Content-Type"), "application/json; charset=utf-8");
}

TEST_F(PeriodReports, ProductsWithoutACategoryAreUncategorised) {
  sale("2026-03-04 11:05:00", kofiUser, {{candle, 3}}, {.cash = 900});
  json p = get("/api/reports/products?from=2026-03-04");
  ASSERT_EQ(p["products"].size(), 3u);
  EXPECT_EQ(p["products"][2]["name"], "Candle");
  EXPECT_EQ(p["products"][2]["category"], nullptr);
  EXPECT_EQ(p["products"][2]["stock"], -3);
  EXPECT_EQ(p["categories"], json::parse(R"([
      {"category":"Drinks","qty":3,"revenue":7500,"profit":1500},
      {"category":"Food","qty":10,"revenue":1000,"profit":200},
      {"category":"Uncategorised","qty":3,"revenue":900,"profit":300}])"));
}

TEST_F(PeriodReports, StaffFigures) {
  json s = get("/api/reports/staff?from=2026-03-01&to=2026-03-04");
  auto quiet = [](const User& u, const std::string& name, const std::string& role) {
    return json{{"id", u.id},  {"full_name", name}, {"role", role},      {"receipts", 0},
                {"sales", 0},  {"discounts", 0},    {"voided", 0},       {"voided_total", 0},
                {"shifts", 0}, {"variance", 0},     {"cart_removals", 0}};
  };
  // Kofi sold B, C, E, F, G; his D was voided; S2 closed on the 4th, 500
  // short; two cart events this month (the one in February is outside).
  // Ama voided D but sold nothing; Esi did nothing at all.
  json want = {{"from", "2026-03-01"},
               {"to", "2026-03-04"},
               {"staff",
                {{{"id", kofiUser.id},
                  {"full_name", "Kofi Boateng"},
                  {"role", "sales"},
                  {"receipts", 5},
                  {"sales", 13900},
                  {"discounts", 100},
                  {"voided", 1},
                  {"voided_total", 2500},
                  {"shifts", 1},
                  {"variance", -500},
                  {"cart_removals", 2}},
                 quiet(adminUser, "Ama Mensah", "admin"),
                 quiet(esi, "Esi Idle", "sales")}}};
  EXPECT_EQ(s, want);
}

TEST_F(PeriodReports, StockList) {
  json s = get("/api/reports/stock");
  auto packJSON = [](int64_t id, const char* name, int64_t qty, int64_t price) {
    return json{{"id", id}, {"name", name}, {"qty", qty}, {"sell_price", price}, {"barcode", ""}};
  };
  // Sold in the last 30 days: everything the fixture sold (Friday's A too).
  json want = {{"items",
                {{{"id", candle},
                  {"name", "Candle"},
                  {"category", nullptr},
                  {"unit", "pc"},
                  {"stock", 0},
                  {"reorder_level", 0},
                  {"cost_price", 200},
                  {"sell_price", 300},
                  {"value_cost", 0},
                  {"value_price", 0},
                  {"sold_30d", 0},
                  {"packs", json::array()}},
                 {{"id", milo},
                  {"name", "Milo 400g"},
                  {"category", "Drinks"},
                  {"unit", "tin"},
                  {"stock", 44},
                  {"reorder_level", 50},
                  {"cost_price", 2000},
                  {"sell_price", 2500},
                  {"value_cost", 88000},
                  {"value_price", 110000},
                  {"sold_30d", 6},
                  {"packs", {packJSON(sixPack, "Six pack", 6, 14000)}}},
                 {{"id", rice},
                  {"name", "Rice 5kg"},
                  {"category", "Food"},
                  {"unit", "bag"},
                  {"stock", 12},
                  {"reorder_level", 12},
                  {"cost_price", 8000},
                  {"sell_price", 10000},
                  {"value_cost", 96000},
                  {"value_price", 120000},
                  {"sold_30d", 0},
                  {"packs", json::array()}},
                 {{"id", sugar},
                  {"name", "Sugar cube"},
                  {"category", "Food"},
                  {"unit", "pc"},
                  {"stock", 157},
                  {"reorder_level", 10},
                  {"cost_price", 80},
                  {"sell_price", 100},
                  {"value_cost", 12560},
                  {"value_price", 15700},
                  {"sold_30d", 42},
                  {"packs", {packJSON(box, "Box", 12, 1100)}}}}}};
  EXPECT_EQ(s, want);
}

// Thirty days back from now (a few seconds either side, as the clock runs
// on); names sort without regard to case.
TEST_F(PeriodReports, StockListThirtyDaysAndNameOrder) {
  int64_t apples = product("apples", 100, 50, "pc", 0, 0, 50, "2026-01-05 08:00:00");
  sale("2026-02-02 11:59:50", kofiUser, {{apples, 1}}, {.cash = 100});
  sale("2026-02-02 12:00:10", kofiUser, {{apples, 2}}, {.cash = 200});
  setNow("2026-03-04 12:00:00");
  json items = get("/api/reports/stock")["items"];
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0]["name"], "apples");
  EXPECT_EQ(items[0]["sold_30d"], 2);
  EXPECT_EQ(items[1]["name"], "Candle");
}

}  // namespace
}  // namespace zemora::test
