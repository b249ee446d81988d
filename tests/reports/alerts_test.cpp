// GET /api/alerts: every signed-in user sees the low stock and the open
// count; only admins get the time of the last backup.
#include "fixture_shop.h"
#include "reports/low_stock.h"

namespace zemora::test {
namespace {

class Alerts : public FixtureShop {};

TEST_F(Alerts, LowStockByStockThenNameWithPacks) {
  json sixPackJSON = {
      {"id", sixPack}, {"name", "Six pack"}, {"qty", 6}, {"sell_price", 14000}, {"barcode", ""}};
  json low = json::array({{{"id", candle},
                           {"name", "Candle"},
                           {"stock", 0},
                           {"reorder_level", 0},
                           {"unit", "pc"},
                           {"packs", json::array()}},
                          {{"id", rice},
                           {"name", "Rice 5kg"},
                           {"stock", 12},
                           {"reorder_level", 12},
                           {"unit", "bag"},
                           {"packs", json::array()}},
                          {{"id", milo},
                           {"name", "Milo 400g"},
                           {"stock", 44},
                           {"reorder_level", 50},
                           {"unit", "tin"},
                           {"packs", {sixPackJSON}}}});
  EXPECT_EQ(
      get("/api/alerts"),
      json({{"low_stock", low}, {"low_count", 3}, {"open_count", openCount}, {"last_backup", ""}}));

  Resp cashier = kofi.get("/api/alerts");
  ASSERT_EQ(cashier.status, 200) << cashier.text;
  EXPECT_EQ(cashier.body, json({{"low_stock", low}, {"low_count", 3}, {"open_count", openCount}}));
}

TEST_F(Alerts, NoOpenCountGivesZeroAndTheListStopsAtFifty) {
  db().exec("UPDATE stock_counts SET status = 'cancelled' WHERE id = ?", {openCount});
  for (int i = 0; i < 60; ++i)
    product("Thread " + std::to_string(100 + i), 50, 30, "pc", 5, 0, 1, "2026-03-04 11:00:00");
  json a = get("/api/alerts");
  EXPECT_EQ(a["open_count"], 0);
  EXPECT_EQ(a["low_count"], 63);
  ASSERT_EQ(a["low_stock"].size(), 50u);
  EXPECT_EQ(a["low_stock"][0]["name"], "Candle");
  EXPECT_EQ(a["low_stock"][1]["name"], "Thread 100");
  EXPECT_EQ(a["low_stock"][49]["name"], "Thread 148");
}

// Every till polls the alerts: the pack sizes of the whole list come with
// one query, however many products are low.
TEST_F(Alerts, TheLowListReadsItsPacksInOneQuery) {
  // A second pool on the shop's file that counts the queries made through it.
  class CountingPool : public Pool {
   public:
    using Pool::Pool;
    int queries = 0;

   protected:
    Conn& acquire() override {
      ++queries;
      return Pool::acquire();
    }
  };
  for (int i = 0; i < 40; ++i) {
    int64_t id =
        product("Thread " + std::to_string(100 + i), 50, 30, "pc", 5, 0, 1, "2026-03-04 11:00:00");
    pack(id, "Card", 10, 400);
  }
  CountingPool counted("file:" + server.app().ctx.dbPath, "PRAGMA busy_timeout = 5000;");
  for (LowOrder order : {LowOrder::kStock, LowOrder::kShortfall}) {
    counted.queries = 0;
    json low = lowStockList(counted, order, 50);
    EXPECT_EQ(counted.queries, 2) << "the list, then every pack of it";
    EXPECT_EQ(low, lowStockList(db(), order, 50));
    ASSERT_EQ(low.size(), 43u);
    for (const json& p : low)
      if (p["name"].get<std::string>().rfind("Thread", 0) == 0)
        EXPECT_EQ(p["packs"].size(), 1u) << p["name"];
  }
}

}  // namespace
}  // namespace zemora::test
