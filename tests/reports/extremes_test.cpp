// Figures at the edge of what the program accepts: a product's stock may be
// worth at most the largest amount, at cost and at its price, and nothing a
// shop can enter makes a report fail or gives a money figure that is not a
// whole number.
#include <gtest/gtest.h>

#include "support/server.h"
#include "util/money.h"

namespace zemora::test {
namespace {

constexpr int64_t kTop = kMaxAmount;  // 10^12 minor units
constexpr int64_t kMost = kMaxCount;  // 10^9 pieces

class Extremes : public ::testing::Test {
 protected:
  TestServer server;
  User adminUser;
  Client admin = signedIn(server, "ama", "admin", &adminUser);

  int64_t create(json body) {
    Resp r = admin.post("/api/products", body);
    EXPECT_EQ(r.status, 200) << body << r.text;
    return r.body.value("id", int64_t{0});
  }

  static std::string product(int64_t id) { return "/api/products/" + std::to_string(id); }

  void refused(const Resp& r, const std::string& what) {
    EXPECT_EQ(r.status, 400) << what << ": " << r.text;
    EXPECT_EQ(r.error(), "That amount is too large.") << what;
  }

  // Every number inside `v` is a whole number.
  static void expectWhole(const json& v, const std::string& where) {
    if (v.is_number_float()) ADD_FAILURE() << where << " is " << v.dump();
    if (v.is_object())
      for (auto& [k, item] : v.items()) expectWhole(item, where + "." + k);
    if (v.is_array())
      for (size_t i = 0; i < v.size(); ++i)
        expectWhole(v[i], where + "[" + std::to_string(i) + "]");
  }

  json report(const std::string& path) {
    Resp r = admin.get(path);
    EXPECT_EQ(r.status, 200) << path << ": " << r.text;
    expectWhole(r.body, path);
    return r.body;
  }
};

TEST_F(Extremes, StockIsWorthAtMostTheLargestAmount) {
  // At the bounds, each figure alone and the stock's worth.
  int64_t gold =
      create({{"name", "Gold bar"}, {"cost_price", kTop}, {"sell_price", kTop}, {"stock", 1}});
  int64_t sand =
      create({{"name", "Sand"}, {"cost_price", 1000}, {"sell_price", 1000}, {"stock", kMost}});
  int64_t pearl = create({{"name", "Pearl"}, {"cost_price", kTop}, {"sell_price", kTop}});

  // One step past: refused wherever the stock or a price rises.
  refused(
      admin.post("/api/products",
                 {{"name", "Both"}, {"cost_price", kTop}, {"sell_price", kTop}, {"stock", kMost}}),
      "create");
  refused(admin.post("/api/products", {{"name", "Dear"}, {"sell_price", 1001}, {"stock", kMost}}),
          "create at the price");
  refused(admin.post(product(sand) + "/price", {{"sell_price", 1001}}), "price change");
  refused(admin.put(product(sand), {{"name", "Sand"}, {"cost_price", 1001}, {"sell_price", 1000}}),
          "product update");
  refused(admin.post("/api/stock/adjust", {{"product_id", gold}, {"qty", 1}, {"reason", "found"}}),
          "adjust up");
  refused(
      admin.post("/api/stock/adjust", {{"product_id", pearl}, {"qty", -2}, {"reason", "damaged"}}),
      "a loss worth more than the largest amount");
  refused(admin.post("/api/stock/deliveries",
                     {{"items", {{{"product_id", sand}, {"qty", 1}, {"unit_cost", 1000}}}}}),
          "delivery");
  Resp count = admin.post("/api/stock/counts", json::object());
  ASSERT_EQ(count.status, 200) << count.text;
  refused(
      admin.put("/api/stock/counts/" + count.body["id"].dump() + "/items/" + std::to_string(gold),
                {{"counted", 2}}),
      "count");
  ASSERT_EQ(
      admin.post("/api/stock/counts/" + count.body["id"].dump() + "/finish", {{"cancel", true}})
          .status,
      200);

  // Up to the bound is accepted: a loss worth the largest amount, a price
  // lowered, a sale of the whole stock.
  EXPECT_EQ(
      admin.post("/api/stock/adjust", {{"product_id", pearl}, {"qty", -1}, {"reason", "damaged"}})
          .status,
      200);
  EXPECT_EQ(
      admin.post(product(sand) + "/price", {{"sell_price", 999}, {"cost_price", 1000}}).status,
      200);
  ASSERT_EQ(admin.post("/api/shifts", {{"opening_float", 0}}).status, 200);
  Resp sale = admin.post("/api/sales", {{"items", {{{"product_id", gold}, {"qty", 1}}}},
                                        {"expected_total", kTop},
                                        {"cash_given", kTop}});
  ASSERT_EQ(sale.status, 200) << sale.text;
  EXPECT_EQ(
      admin.post("/api/sales/" + sale.body["sale_id"].dump() + "/void", {{"reason", "Wrong item"}})
          .status,
      200);

  // Every report answers, with whole numbers.
  json stock = report("/api/reports/stock");
  ASSERT_EQ(stock["items"].size(), 3u);
  for (const json& item : stock["items"])
    if (item["id"] == sand) {
      EXPECT_EQ(item["value_cost"], kTop);
      EXPECT_EQ(item["value_price"], 999 * kMost);
    }
  json dash = report("/api/reports/dashboard");
  EXPECT_EQ(dash["stock_value"]["at_cost"], kTop + kTop);  // gold is back in stock
  json moves = report("/api/stock/movements?from=2000-01-01&to=9999-12-31");
  bool opening = false;
  for (const json& m : moves)
    if (m["product_id"] == sand && m["kind"] == "opening") {
      opening = true;
      EXPECT_EQ(m["value"], kTop);
    }
  EXPECT_TRUE(opening);
  for (const char* path : {"/api/alerts", "/api/reports/summary?from=2000-01-01&to=9999-12-31",
                           "/api/reports/products?from=2000-01-01&to=9999-12-31",
                           "/api/reports/staff?from=2000-01-01&to=9999-12-31", "/api/reports/day",
                           "/api/reports/monthly?months=36",
                           "/api/audit?from=2000-01-01&to=9999-12-31", "/api/stock/counts",
                           "/api/products?status=all", "/api/sales?from=2000-01-01&to=9999-12-31"})
    report(path);
  for (int64_t id : {gold, sand, pearl}) report(product(id));
  EXPECT_EQ(report("/api/reports/summary")["stock_loss_total"], kTop);
}

}  // namespace
}  // namespace zemora::test
