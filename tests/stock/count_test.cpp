/*
 * Runs stock counts through the API from start to finish or cancel, with the admin starting and
 * closing them and both roles entering quantities. A count copies the chosen products into its own
 * items, each entry records the quantity found against the stock at that moment, and completing
 * applies the differences as stock movements. The tests follow that path while sales and
 * adjustments go on around it, then check the totals, the refusals and the listing. They also
 * check that what a cashier gets back gives away no expected figures.
 */
#include <gtest/gtest.h>

#include <climits>

#include "stock_fixture.h"

namespace zemora::test {
namespace {

class Count : public StockTest {
 protected:
  // Returns 0 when the answer has no id. The status check doesn't stop the test.
  int64_t start(json body = json::object()) {
    Resp r = admin.post("/api/stock/counts", body);
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("id", int64_t{0});
  }
  static std::string path(int64_t id) { return "/api/stock/counts/" + std::to_string(id); }
  // `counted` is plain JSON so that a test can pass null, which clears an entry.
  Resp enter(Client& who, int64_t count, int64_t productId, json counted) {
    return who.put(path(count) + "/items/" + std::to_string(productId), {{"counted", counted}});
  }
  // An empty body completes the count, and `cancel` set to true drops it instead.
  Resp finish(int64_t count, json body = json::object()) {
    return admin.post(path(count) + "/finish", body);
  }
  json item(int64_t count, int64_t productId) {
    return db().queryMap("SELECT * FROM stock_count_items WHERE count_id = ? AND product_id = ?",
                         {count, productId});
  }
  // The same seven figures come back from finishing and go into the audit entry. Quantities and
  // values are sums over the items that differ, and shortages are given as positive numbers.
  static json totals(int64_t counted, int64_t changed, int64_t overQty, int64_t overCost,
                     int64_t shortQty, int64_t shortCost, int64_t shortRetail) {
    return {{"counted", counted},         {"changed", changed},    {"over_qty", overQty},
            {"over_cost", overCost},      {"short_qty", shortQty}, {"short_cost", shortCost},
            {"short_retail", shortRetail}};
  }
};

// The shop keeps selling during the count: the expected quantity is taken
// when the count is entered, so the sale before it is no difference, and the
// sale after it stays deducted.
TEST_F(Count, RunsWhileTheShopKeepsSelling) {
  // Stock runs 10, then 8 after the first sale. Finding 7 against 8 is a difference of -1. The
  // next sale leaves 7, and completing applies the -1 to that, giving 6. Setting stock to the
  // counted 7 would have brought the sold piece back.
  int64_t p = product("Milo", 500, 300, 10);
  openShiftFor(db(), cashierUser.id);
  int64_t c = start({{"title", "Month end"}});
  EXPECT_EQ(item(c, p)["expected"], 10);

  ASSERT_EQ(cashier.post("/api/sales", cashBill({line(p, 2)}, 1000)).status, 200);
  EXPECT_EQ(stockOf(p), 8);
  ASSERT_EQ(enter(cashier, c, p, 7).status, 200);
  json it = item(c, p);
  EXPECT_EQ(it["expected"], 8);
  EXPECT_EQ(it["counted"], 7);
  EXPECT_EQ(it["counted_by"], cashierUser.id);
  ASSERT_EQ(cashier.post("/api/sales", cashBill({line(p, 1)}, 500)).status, 200);
  EXPECT_EQ(stockOf(p), 7);

  Resp done = finish(c);
  ASSERT_EQ(done.status, 200) << done.text;
  // One item counted and changed, one piece short: 300 at cost and 500 at the selling price.
  EXPECT_EQ(done.body, totals(1, 1, 0, 0, 1, 300, 500));
  EXPECT_EQ(stockOf(p), 6);
  json m = lastMovement(p);
  EXPECT_EQ(m["kind"], "count");
  // The movement holds the difference, not the quantity counted.
  EXPECT_EQ(m["qty"], -1);
  EXPECT_EQ(m["balance_after"], 6);
  EXPECT_EQ(m["unit_cost"], 300);
  EXPECT_EQ(m["ref_type"], "stock_count");
  EXPECT_EQ(m["ref_id"], c);
  EXPECT_EQ(m["user_id"], adminUser.id);
  EXPECT_EQ(m["note"], "Stock count #" + std::to_string(c));
}

// The count starts at 10 and a cost of 300. Five pieces are then found and the cost changes, so
// the entry has to take 15 and 320.
TEST_F(Count, ExpectedAndCostAreTakenAgainAtEachEntry) {
  int64_t p = product("Milo", 500, 300, 10);
  int64_t c = start();
  ASSERT_EQ(
      admin.post("/api/stock/adjust", {{"product_id", p}, {"qty", 5}, {"reason", "found"}}).status,
      200);
  db().exec("UPDATE products SET cost_price = 320, sell_price = 600 WHERE id = ?", {p});
  ASSERT_EQ(enter(admin, c, p, 15).status, 200);
  json it = item(c, p);
  EXPECT_EQ(it["expected"], 15);
  EXPECT_EQ(it["unit_cost"], 320);
  EXPECT_EQ(it["unit_price"], 500);  // the sell price when the count started, never refreshed
  // Clearing keeps what the entry took.
  ASSERT_EQ(enter(admin, c, p, nullptr).status, 200);
  // Null wipes the quantity together with who entered it and when.
  it = item(c, p);
  EXPECT_EQ(it["counted"], nullptr);
  EXPECT_EQ(it["counted_at"], nullptr);
  EXPECT_EQ(it["counted_by"], nullptr);
  EXPECT_EQ(it["expected"], 15);
  EXPECT_EQ(it["unit_cost"], 320);
}

// Four items count as counted, including the one found to be 0 and the one that matched. The
// cleared item and the one without an entry stay out of all the figures.
TEST_F(Count, TotalsOfACompletedCount) {
  int64_t cat = category("Drinks");
  int64_t over = product("Malt", 150, 90, 4, cat);
  int64_t shortA = product("Milo", 500, 300, 10, cat);
  int64_t shortB = product("Sugar", 800, 600, 3, cat);
  int64_t same = product("Rice", 2000, 1500, 5, cat);
  int64_t cleared = product("Soap", 400, 250, 8, cat);
  int64_t uncounted = product("Oil", 3000, 2500, 2, cat);
  int64_t c = start({{"title", "  Drinks shelf  "}, {"category_id", cat}});
  ASSERT_EQ(enter(admin, c, over, 7).status, 200);      // +3
  ASSERT_EQ(enter(cashier, c, shortA, 8).status, 200);  // -2
  ASSERT_EQ(enter(cashier, c, shortB, 0).status, 200);  // -3
  ASSERT_EQ(enter(admin, c, same, 5).status, 200);
  ASSERT_EQ(enter(admin, c, cleared, 1).status, 200);
  // A body without `counted` clears the entry just as null does.
  ASSERT_EQ(cashier.put(path(c) + "/items/" + std::to_string(cleared), json::object()).status, 200);

  // Over is 3 x 90 = 270 at cost. Short is 2 x 300 + 3 x 600 = 2400 at cost and 2 x 500 + 3 x 800
  // = 3400 at selling prices.
  json want = totals(4, 3, 3, 3 * 90, 5, 2 * 300 + 3 * 600, 2 * 500 + 3 * 800);
  // The list values an open count for the admin as it stands.
  json listed = admin.get("/api/stock/counts").body[0];
  EXPECT_EQ(listed["short_value"], want["short_cost"]);
  EXPECT_EQ(listed["over_value"], want["over_cost"]);
  EXPECT_EQ(listed["items"], 6);
  EXPECT_EQ(listed["counted"], 4);
  EXPECT_EQ(listed["status"], "open");
  EXPECT_EQ(listed["title"], "Drinks shelf");

  int64_t moves = rows("stock_movements");
  Resp done = finish(c, {{"note", "  all good \n"}});
  ASSERT_EQ(done.status, 200) << done.text;
  EXPECT_EQ(done.body, want);
  // One movement for each item that differs. The item that matched gets none.
  EXPECT_EQ(rows("stock_movements"), moves + 3);
  EXPECT_EQ(stockOf(over), 7);
  EXPECT_EQ(stockOf(shortA), 8);
  EXPECT_EQ(stockOf(shortB), 0);
  EXPECT_EQ(stockOf(same), 5);
  // The 1 entered before clearing has no effect.
  EXPECT_EQ(stockOf(cleared), 8);
  EXPECT_EQ(stockOf(uncounted), 2);
  EXPECT_EQ(lastAudit("stockcount.complete"), want);
  json row = db().queryMap("SELECT * FROM stock_counts WHERE id = ?", {c});
  EXPECT_EQ(row["status"], "completed");
  EXPECT_EQ(row["note"], "all good");
  EXPECT_EQ(row["finished_by"], adminUser.id);
  EXPECT_NE(row["finished_at"], nullptr);
  json afterwards = admin.get("/api/stock/counts").body[0];
  EXPECT_EQ(afterwards["status"], "completed");
  // In this fixture the admin is "ama" and the cashier "kofi", the other way round from
  // `SalesTest`.
  EXPECT_EQ(afterwards["finished_by_name"], "ama");
  EXPECT_EQ(afterwards["started_by_name"], "ama");
  EXPECT_EQ(afterwards["note"], "all good");
}

// A count may be completed with nothing in it. The entry of 3 was cleared, so stock is not pulled
// down to it, and `cancel` set to false means the same as leaving it out.
TEST_F(Count, NothingCountedChangesNothing) {
  int64_t p = product("Milo", 500, 300, 10);
  int64_t c = start();
  ASSERT_EQ(enter(admin, c, p, 3).status, 200);
  ASSERT_EQ(enter(admin, c, p, nullptr).status, 200);
  int64_t moves = rows("stock_movements");
  Resp done = finish(c, {{"cancel", false}});
  ASSERT_EQ(done.status, 200) << done.text;
  EXPECT_EQ(done.body, totals(0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(rows("stock_movements"), moves);
  EXPECT_EQ(stockOf(p), 10);
}

// The entry of 3 would have taken 7 pieces off the stock, but a cancelled count applies nothing.
// The answer is a bare JSON null, and the audit entry has no details because there are no totals
// to report.
TEST_F(Count, CancelChangesNoStock) {
  int64_t p = product("Milo", 500, 300, 10);
  int64_t c = start();
  ASSERT_EQ(enter(admin, c, p, 3).status, 200);
  int64_t moves = rows("stock_movements");
  Resp r = finish(c, {{"cancel", true}, {"note", "  wrong shelf "}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.text, "null\n");
  EXPECT_EQ(rows("stock_movements"), moves);
  EXPECT_EQ(stockOf(p), 10);
  json row = db().queryMap("SELECT status, note, finished_by FROM stock_counts WHERE id = ?", {c});
  EXPECT_EQ(
      row, json({{"status", "cancelled"}, {"note", "wrong shelf"}, {"finished_by", adminUser.id}}));
  EXPECT_EQ(auditCount("stockcount.cancel"), 1);
  EXPECT_EQ(db().queryText("SELECT details FROM audit_log WHERE action = 'stockcount.cancel'"),
            std::nullopt);
}

// Completing and cancelling both make room for the next count. The refused start leaves no row and
// no audit entry, so three of each remain. An untitled count is named "Stock count".
TEST_F(Count, OneOpenCountAtATime) {
  int64_t p = product("Milo", 500, 300, 10);
  int64_t first = start();
  Resp second = admin.post("/api/stock/counts", json::object());
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.error(), "A stock count is already in progress. Finish or cancel it first.");
  ASSERT_EQ(finish(first).status, 200);
  int64_t third = start();
  ASSERT_EQ(finish(third, {{"cancel", true}}).status, 200);
  start();
  EXPECT_EQ(rows("stock_counts"), 3);
  EXPECT_EQ(auditCount("stockcount.start"), 3);
  EXPECT_EQ(lastAudit("stockcount.start"), json({{"title", "Stock count"}, {"items", 1}}));
  (void)p;
}

// A count takes in active products, either of one category or of the whole shop. A category with
// no products and one whose sole product is switched off are refused alike.
TEST_F(Count, WhatACountTakesIn) {
  int64_t drinks = category("Drinks");
  int64_t empty = category("Empty");
  int64_t off = category("Switched off");
  int64_t a = product("Malt", 150, 90, 4, drinks);
  int64_t b = product("Milo", 500, 300, -2);
  int64_t gone = product("Old soap", 400, 250, 1, off);
  db().exec("UPDATE products SET active = 0 WHERE id = ?", {gone});

  for (int64_t cat : {empty, off}) {
    json before = snapshot();
    Resp r = admin.post("/api/stock/counts", {{"category_id", cat}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.error(), "There are no products to count.");
    EXPECT_EQ(snapshot(), before);  // no count is left behind
  }
  int64_t c = start({{"category_id", drinks}});
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM stock_count_items WHERE count_id = ?", {c}), 1);
  EXPECT_EQ(item(c, a)["expected"], 4);
  ASSERT_EQ(finish(c, {{"cancel", true}}).status, 200);

  // Category 0 means the whole shop, including products without a category, and a blank title
  // falls back to the default. Malt and Milo make 2 items, while the inactive soap is left out.
  c = start({{"category_id", 0}, {"title", "   "}});
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM stock_count_items WHERE count_id = ?", {c}), 2);
  json it = item(c, b);
  // Stock below zero is taken over as it is, not raised to 0.
  EXPECT_EQ(it["expected"], -2);
  EXPECT_EQ(it["unit_cost"], 300);
  EXPECT_EQ(it["unit_price"], 500);
  EXPECT_EQ(it["counted"], nullptr);
  EXPECT_EQ(db().queryText("SELECT title FROM stock_counts WHERE id = ?", {c}), "Stock count");
}

// The first set of cases runs against an open count and the second after it is completed, because
// the same requests then get other answers. Clearing is covered too: it needs an item in an open
// count just as entering a number does.
TEST_F(Count, RefusalsLeaveCountAndStockAlone) {
  int64_t p = product("Milo", 500, 300, 10);
  int64_t outside = product("Malt", 150, 90, 4);
  // Switched off before the count starts, so the product exists but is not among its items.
  db().exec("UPDATE products SET active = 0 WHERE id = ?", {outside});
  int64_t c = start();
  ASSERT_EQ(enter(admin, c, p, 4).status, 200);
  struct Case {
    std::string method, url;
    json body;
    int status;
    std::string want;
  } open[] = {
      {"PUT",
       path(c) + "/items/" + std::to_string(p),
       {{"counted", -1}},
       400,
       "A count cannot be negative."},
      {"PUT",
       path(c) + "/items/" + std::to_string(p),
       {{"counted", "7"}},
       400,
       "Invalid request: "},
      {"PUT",
       path(c) + "/items/" + std::to_string(p),
       {{"counted", 2.5}},
       400,
       "Invalid request: "},
      {"PUT",
       path(c) + "/items/" + std::to_string(p),
       {{"counted", 1'000'000'001}},
       400,
       "That quantity is too large."},
      {"PUT",
       path(c) + "/items/" + std::to_string(outside),
       {{"counted", 1}},
       404,
       "That product in this count not found"},
      {"PUT",
       path(c) + "/items/999",
       {{"counted", nullptr}},
       404,
       "That product in this count not found"},
      {"PUT", path(999) + "/items/" + std::to_string(p), {{"counted", 1}}, 404, "Not found"},
      {"PUT", path(c) + "/items/abc", {{"counted", 1}}, 400, "invalid id"},
      {"POST", path(999) + "/finish", json::object(), 404, "Not found"},
      {"POST", path(c) + "/finish", {{"cancel", "yes"}}, 400, "Invalid request: "},
      {"POST",
       path(c) + "/finish",
       {{"note", std::string(1001, 'n')}},
       400,
       "The note is too long."},
      {"POST",
       "/api/stock/counts",
       {{"title", "Again"}},
       409,
       "A stock count is already in progress. Finish or cancel it first."},
  };
  auto run = [&](const Case& k) {
    // Taken anew for each case, since completing the count between the two sets changes the
    // database.
    json before = snapshot();
    Resp r = k.method == "PUT" ? admin.put(k.url, k.body) : admin.post(k.url, k.body);
    EXPECT_EQ(r.status, k.status) << k.method << " " << k.url << " " << k.body.dump();
    EXPECT_EQ(r.error().rfind(k.want, 0), 0u) << k.url << " -> " << r.error();
    EXPECT_EQ(snapshot(), before) << k.url;
  };
  for (const auto& k : open) run(k);
  Resp missing = admin.get(path(999));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error(), "Stock count not found");

  ASSERT_EQ(finish(c).status, 200);
  // The overlong title waits until this set, when no open count can answer with its own 409.
  Case closed[] = {
      {"PUT",
       path(c) + "/items/" + std::to_string(p),
       {{"counted", 1}},
       409,
       "This stock count is closed."},
      {"PUT", path(c) + "/items/" + std::to_string(p), json::object(), 409,
       "This stock count is closed."},
      {"POST", path(c) + "/finish", json::object(), 409, "This stock count is already closed."},
      {"POST", path(c) + "/finish", {{"cancel", true}}, 409, "This stock count is already closed."},
      {"POST",
       "/api/stock/counts",
       {{"title", std::string(121, 't')}},
       400,
       "The title is too long."},
  };
  for (const auto& k : closed) run(k);
  // The stock of 4 comes from the one completion, 10 less a difference of 6. The refused second
  // finish did not apply it again.
  EXPECT_EQ(stockOf(p), 4);
}

// Stock + difference and the short value are checked: a count that cannot
// be valued is refused whole and stays open.
TEST_F(Count, AnOverflowingCompletionWritesNothing) {
  // Milo's difference of -1 could be applied without trouble. It is here to show that it isn't
  // written either when another item fails.
  int64_t ok = product("Milo", 500, 300, 10);
  int64_t huge = product("Sand", 1, 0, INT64_MAX - 10);
  int64_t c = start();
  ASSERT_EQ(enter(admin, c, ok, 9).status, 200);
  // The entry takes the cost again, so the count values this item at 2. Short by INT64_MAX - 10
  // pieces, that is about twice what an int64_t can hold.
  db().exec("UPDATE products SET cost_price = 2 WHERE id = ?", {huge});
  ASSERT_EQ(enter(admin, c, huge, 0).status, 200);  // short by almost every whole number, at 2 each
  json before = snapshot();
  Resp r = finish(c);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "That amount is too large.");
  EXPECT_EQ(snapshot(), before);
}

// Cashiers count blind: none of their answers holds an expected quantity, a
// cost, a price, a stock level or a value, checked on the raw text.
TEST_F(Count, ACashierCountsBlind) {
  int64_t cat = category("Drinks");
  int64_t p = product("Malt", 150, 90, 4, cat);
  int64_t q = product("Milo", 500, 300, 10);
  int64_t c = start();
  ASSERT_EQ(enter(cashier, c, p, 3).status, 200);

  // Searching the raw text finds a forbidden key at any depth, also in parts of the answer this
  // test doesn't know about.
  auto blind = [&](const Resp& r, const std::string& what) {
    EXPECT_EQ(r.status, 200) << what << ": " << r.text;
    for (const char* key : kBlindKeyEnds)
      EXPECT_EQ(r.text.find(key), std::string::npos) << what << " shows " << key << ": " << r.text;
  };
  Resp one = cashier.get(path(c));
  blind(one, "count");
  blind(cashier.get("/api/stock/counts"), "list");
  // One piece more than the 10 in stock, which the admin sees below as a variance of 1. The
  // cashier's answer says just ok and gives no hint of a difference.
  Resp entered = enter(cashier, c, q, 11);
  blind(entered, "entry");
  EXPECT_EQ(entered.body, json({{"ok", true}}));

  // What the cashier does see.
  ASSERT_EQ(one.body["items"].size(), 2u);
  json malt = one.body["items"][1];  // "Drinks" sorts after no category
  // Comparing the whole object makes any added field fail the test. The time can't be known
  // beforehand, so it is copied from the answer and checked for null separately.
  EXPECT_EQ(malt, json({{"product_id", p},
                        {"name", "Malt"},
                        {"barcode", nullptr},
                        {"category", "Drinks"},
                        {"unit", "pc"},
                        {"counted", 3},
                        {"counted_at", malt["counted_at"]},
                        {"counted_by_name", "kofi"}}));
  EXPECT_NE(malt["counted_at"], nullptr);
  EXPECT_EQ(one.body["count"]["status"], "open");
  EXPECT_EQ(one.body["count"]["started_by_name"], "ama");

  // The admin sees every one of those keys, so the check above looks for
  // the right words.
  Resp full = admin.get(path(c));
  for (const char* key : {"\"expected\":", "\"unit_cost\":", "\"unit_price\":",
                          "\"current_stock\":", "\"variance\":"})
    EXPECT_NE(full.text.find(key), std::string::npos) << key;
  json adminMalt = full.body["items"][1];
  EXPECT_EQ(adminMalt["expected"], 4);
  // Counted less expected, 3 - 4, so a shortage is negative here.
  EXPECT_EQ(adminMalt["variance"], -1);
  EXPECT_EQ(adminMalt["current_stock"], 4);
  EXPECT_EQ(adminMalt["unit_cost"], 90);
  EXPECT_EQ(adminMalt["unit_price"], 150);
  EXPECT_EQ(full.body["items"][0]["variance"], 1);
  Resp list = admin.get("/api/stock/counts");
  for (const char* key : {"\"short_value\":", "\"over_value\":"})
    EXPECT_NE(list.text.find(key), std::string::npos) << key;

  // Completed, the cashier's view is still blind.
  ASSERT_EQ(finish(c).status, 200);
  blind(cashier.get(path(c)), "completed count");
  blind(cashier.get("/api/stock/counts"), "list after completion");
}

// Products without a category come first, and upper and lower case are treated alike in both sort
// keys. Plain byte order would put "Canned" before "beverages" and "sardines" after it would still
// hold, but "zobo" would no longer come before "Beans".
TEST_F(Count, ItemsSortByCategoryThenName) {
  int64_t bev = category("beverages");
  int64_t can = category("Canned");
  product("zobo", 1, 1, 1, bev);
  product("Apple juice", 1, 1, 1, bev);
  product("sardines", 1, 1, 1, can);
  product("Beans", 1, 1, 1, can);
  product("water", 1, 1, 1);
  product("Bread", 1, 1, 1);
  int64_t c = start();
  std::vector<std::string> names;
  Resp r = cashier.get(path(c));
  for (const json& it : r.body["items"]) names.push_back(it["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Bread", "water", "Apple juice", "zobo", "Beans",
                                             "sardines"}));
}

TEST_F(Count, TheListIsNewestFirstAndCapped) {
  product("Milo", 500, 300, 10);
  // Written straight to the table as cancelled, because an open one would block the count started
  // below.
  for (int i = 0; i < 203; ++i)
    db().insert("INSERT INTO stock_counts(started_at, status, title) VALUES(?, 'cancelled', ?)",
                {nowStr(), "old " + std::to_string(i)});
  int64_t c = start({{"title", "Now"}});
  json list = cashier.get("/api/stock/counts").body;
  // There are 204 counts in all. After the new one come "old 202" down to "old 4" at index 199,
  // and the four oldest drop off.
  ASSERT_EQ(list.size(), 200u);
  EXPECT_EQ(list[0]["id"], c);
  EXPECT_EQ(list[0]["title"], "Now");
  EXPECT_EQ(list[0]["items"], 1);
  EXPECT_EQ(list[0]["counted"], 0);
  EXPECT_EQ(list[0]["finished_by_name"], nullptr);
  EXPECT_EQ(list[1]["title"], "old 202");
  EXPECT_EQ(list[199]["title"], "old 4");
  // The value keys are left out of a cashier's list altogether, not sent as null or 0. The admin
  // gets 0 for both, as nothing has been entered yet.
  EXPECT_FALSE(list[0].contains("short_value"));
  json adminList = admin.get("/api/stock/counts").body;
  EXPECT_EQ(adminList[0]["short_value"], 0);
  EXPECT_EQ(adminList[0]["over_value"], 0);
}

}  // namespace
}  // namespace zemora::test
