/*
 * Drives the held-bill and cart-event endpoints over HTTP, then checks both the answers and the
 * tables behind them. Bills are posted by the cashier and a second sales user, then listed and
 * deleted to show whose rows each signed-in user may see or remove. Cart events are posted and
 * read back from audit_log. Both suite names are aliases of one fixture, and the counts rely on
 * held_sales and audit_log having no rows when a test begins.
 */
#include <gtest/gtest.h>

#include "sales_fixture.h"

namespace zemora::test {
namespace {

using HeldBills = SalesTest;
using CartEvents = SalesTest;

TEST_F(HeldBills, CashiersSeeTheirOwnAdminsSeeAll) {
  Client esi = signedIn(server, "esi", "sales");
  // The label comes back trimmed, while the payload comes back as the same text, not as parsed
  // JSON.
  Resp a = cashier.post("/api/held", {{"label", "  lady in red "}, {"payload", "{\"lines\":[1]}"}});
  ASSERT_EQ(a.status, 200) << a.text;
  // A label of blanks and a missing label, as in the next bill, both end up null.
  Resp b = esi.post("/api/held", {{"label", "   "}, {"payload", "[]"}});
  ASSERT_EQ(b.status, 200);
  Resp c = cashier.post("/api/held", {{"payload", "{}"}});
  ASSERT_EQ(c.status, 200);

  Resp mine = cashier.get("/api/held");
  ASSERT_EQ(mine.status, 200);
  ASSERT_EQ(mine.body.size(), 2u);
  EXPECT_EQ(mine.body[0]["id"], a.body["id"]);
  EXPECT_EQ(mine.body[0]["label"], "lady in red");
  EXPECT_EQ(mine.body[0]["payload"], "{\"lines\":[1]}");
  EXPECT_EQ(mine.body[0]["user_id"], cashierUser.id);
  EXPECT_EQ(mine.body[0]["cashier"], "ama");
  EXPECT_FALSE(mine.body[0]["created_at"].get<std::string>().empty());
  EXPECT_EQ(mine.body[1]["id"], c.body["id"]);
  EXPECT_TRUE(mine.body[1]["label"].is_null());

  Resp all = admin.get("/api/held");
  ASSERT_EQ(all.body.size(), 3u);
  EXPECT_EQ(all.body[1]["cashier"], "esi");
  EXPECT_TRUE(all.body[1]["label"].is_null());

  // A cashier cannot delete another's bill; the answer is ok either way.
  std::string bPath = "/api/held/" + std::to_string(b.body["id"].get<int64_t>());
  EXPECT_EQ(cashier.del(bPath).body, json({{"ok", true}}));
  // The answer cannot tell an ignored delete from a real one, so the row count does: still 3 here,
  // then 2, then 1.
  EXPECT_EQ(count("held_sales"), 3);
  EXPECT_EQ(esi.del(bPath).status, 200);
  EXPECT_EQ(count("held_sales"), 2);
  EXPECT_EQ(admin.del("/api/held/" + std::to_string(a.body["id"].get<int64_t>())).status, 200);
  EXPECT_EQ(count("held_sales"), 1);
  EXPECT_EQ(admin.del("/api/held/999").status, 200);
  EXPECT_EQ(admin.del("/api/held/0").error(), "invalid id");
}

TEST_F(HeldBills, PayloadSizeLimits) {
  // Both ends of the range are accepted: 2 bytes, enough for {} or [], up to 1024 * 1024 =
  // 1048576. One byte outside either end is refused.
  struct Case {
    size_t size;
    bool ok;
  } cases[] = {{0, false}, {1, false}, {2, true}, {1048576, true}, {1048577, false}};
  for (const auto& c : cases) {
    // A run of x is not valid JSON, so only the length decides here.
    Resp r = cashier.post("/api/held", {{"payload", std::string(c.size, 'x')}});
    if (c.ok) {
      ASSERT_EQ(r.status, 200) << c.size;
      EXPECT_EQ(
          db().queryInt("SELECT length(payload) FROM held_sales WHERE id = ?", {r.body["id"]}),
          static_cast<int64_t>(c.size));
    } else {
      EXPECT_EQ(r.status, 400) << c.size;
      EXPECT_EQ(r.error(), "Nothing to hold.");
    }
  }
  // rfind from position 0 can match only at the very start, so a result of 0 means the message
  // begins with this prefix.
  EXPECT_EQ(cashier.post("/api/held", {{"payload", 12}}).error().rfind("Invalid request: ", 0), 0u);
}

TEST_F(CartEvents, EachActionIsAudited) {
  for (std::string action : {"clear_cart", "reduce_qty", "remove_item"}) {
    json details = {{"name", "Milo"}, {"qty", 2}, {"price", 1250}};
    Resp r = cashier.post("/api/cart-events", {{"action", action}, {"details", details}});
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body, json({{"ok", true}}));
    json entry = db().queryMap(
        "SELECT user_id, username, entity, entity_id, details FROM audit_log WHERE action = ?",
        {"cart." + action});
    EXPECT_EQ(entry["user_id"], cashierUser.id);
    EXPECT_TRUE(entry["entity"].is_null());
    EXPECT_TRUE(entry["entity_id"].is_null());
    // The column holds text, so it is parsed first and the comparison does not depend on spacing
    // or key order.
    EXPECT_EQ(json::parse(entry["details"].get<std::string>()), details);
  }
}

TEST_F(CartEvents, RefusesUnknownActionsAndUnfitDetails) {
  // Action names are case-sensitive, and a missing one counts as unknown. The oversized note makes
  // 65536 + 11 = 65547 bytes, as {"note":""} alone takes 11.
  struct Case {
    json body;
    std::string want;
  } cases[] = {
      {{{"action", "sell"}, {"details", json::object()}}, "unknown cart action"},
      {{{"action", "CLEAR_CART"}, {"details", json::object()}}, "unknown cart action"},
      {{{"details", json::object()}}, "unknown cart action"},
      {{{"action", "clear_cart"}}, "Invalid request: \"details\" must be an object"},
      {{{"action", "clear_cart"}, {"details", "text"}},
       "Invalid request: \"details\" must be an object"},
      {{{"action", "clear_cart"}, {"details", json::array()}},
       "Invalid request: \"details\" must be an object"},
      {{{"action", "clear_cart"}, {"details", {{"note", std::string(65536, 'x')}}}},
       "The cart event details are too large."},
  };
  for (const auto& c : cases) {
    Resp r = cashier.post("/api/cart-events", c.body);
    EXPECT_EQ(r.status, 400) << c.body.dump().substr(0, 80);
    EXPECT_EQ(r.error(), c.want);
  }
  // Has to run before the accepted event below, which is not refused like the others.
  EXPECT_EQ(count("audit_log"), 0);
  // Just under the limit is kept whole.
  json fits = {{"n", std::string(65536 - 8, 'x')}};  // {"n":"..."} is 8 bytes more
  ASSERT_EQ(fits.dump().size(), 65536u);
  EXPECT_EQ(cashier.post("/api/cart-events", {{"action", "remove_item"}, {"details", fits}}).status,
            200);
}

}  // namespace
}  // namespace zemora::test
