/*
 * Checks what happens when stock arrives, first as bare arithmetic on pieceCost and averageCost,
 * then through the delivery endpoint of a real server. A request built from item and withSell
 * lines goes in as the admin or the cashier, and the tests then read the database to see product,
 * pack, movement, price history and audit rows. Refused requests are checked by comparing a
 * snapshot taken before with one taken after. Cost expectations depend on the stock and cost a
 * product had just before each line, so the order of lines and of deliveries within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <climits>

#include "stock/delivery_cost.h"
#include "stock_fixture.h"
#include "util/error.h"

namespace zemora::test {
namespace {

// Inherits the server, both signed-in clients and the row helpers from StockTest. Its TearDown
// compares each product's stock with the balance of its newest movement, so a delivery that
// changed one without the other fails here even when the test body does not look at it.
class Delivery : public StockTest {
 protected:
  // Posts a delivery as `who` and returns the answer.
  Resp deliver(Client& who, json items, json extra = json::object()) {
    // Any "items" key already in `extra` is replaced, so malformed item lists have to be posted
    // directly, as the refusal tests do.
    extra["items"] = std::move(items);
    return who.post("/api/stock/deliveries", extra);
  }
  // An admin's delivery that must go through; returns its id.
  int64_t received(json items, json extra = json::object()) {
    Resp r = deliver(admin, std::move(items), std::move(extra));
    // An ASSERT cannot be used in a function that returns a value, so a refused delivery is
    // recorded as a failure and the test carries on, with id 0 if the answer has none.
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body.value("id", int64_t{0});
  }
};

// The wanted value is packCost / perPack to the nearest whole unit, with an exact half going up:
// 1010 / 4 = 252.5 gives 253, while 1004 / 10 = 100.4 stays at 100. A free pack costs 0 a piece.
TEST(DeliveryArithmetic, PieceCostRoundsHalvesUp) {
  struct Case {
    int64_t packCost, perPack, want;
  } cases[] = {
      {1000, 12, 83},   // 83.33
      {1000, 8, 125},   // exact
      {1010, 4, 253},   // 252.5
      {1005, 10, 101},  // 100.5
      {1004, 10, 100},  // 100.4
      {5, 10, 1},       // 0.5
      {4, 10, 0},       // 0.4
      {0, 12, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pieceCost(c.packCost, c.perPack), c.want) << c.packCost << " / " << c.perPack;
}

// The average is weighted by quantity: 30 at 100 plus 10 at 120 is 4200 over 40 pieces, so 105.
// With no stock or negative stock the old cost has no weight and the delivered cost is taken as it
// is; plain weighting of -4 at 100 with 10 at 120 would give 800 / 6, about 133, instead of 120.
TEST(DeliveryArithmetic, AverageCostRoundsHalvesUp) {
  struct Case {
    int64_t stock, oldCost, qty, cost, want;
  } cases[] = {
      {30, 100, 10, 120, 105}, {1, 100, 1, 101, 101},  // 100.5
      {2, 100, 1, 101, 100},                           // 100.33
      {1, 100, 2, 101, 101},                           // 100.67
      {3, 0, 1, 1, 0},                                 // 0.25
      {1, 0, 1, 1, 1},                                 // 0.5
      {0, 100, 10, 120, 120},  {-4, 100, 10, 120, 120},
  };
  for (const auto& c : cases)
    EXPECT_EQ(averageCost(c.stock, c.oldCost, c.qty, c.cost), c.want)
        << c.stock << " at " << c.oldCost << " + " << c.qty << " at " << c.cost;
}

TEST(DeliveryArithmetic, OverflowIsRefusedNotWrapped) {
  // True only for an ApiError with this exact status and text. A call that returns normally gives
  // false, and an exception of another type escapes and fails the test.
  auto tooLarge = [](auto fn) {
    try {
      fn();
    } catch (const ApiError& e) {
      return e.status == 400 && e.msg == "That amount is too large.";
    }
    return false;
  };
  // INT64_MAX / 2 + 1 is 2^62, the smallest amount whose double no longer fits in 64 bits. The
  // quotient by 12 would fit easily, so the refusal has to cover the steps on the way and not just
  // the result.
  EXPECT_TRUE(tooLarge([] { pieceCost(INT64_MAX / 2 + 1, 12); }));
  // The value of the old stock alone is 10^9 x 10^12 = 10^21, beyond the 64-bit limit of about 9.2
  // x 10^18.
  EXPECT_TRUE(tooLarge([] { averageCost(1'000'000'000, 1'000'000'000'000, 1, 1); }));
  // Both costs are 0, so no value can overflow here; it is the sum of the quantities, INT64_MAX +
  // 1, that does.
  EXPECT_TRUE(tooLarge([] { averageCost(INT64_MAX, 0, 1, 0); }));
  // Quantities and values each add up to 2^62 - 2, which still fits, and so does twice that. Twice
  // the value plus the quantity, as rounding halves up in whole numbers would need, does not.
  EXPECT_TRUE(tooLarge([] { averageCost(INT64_MAX / 4, 1, INT64_MAX / 4, 1); }));
}

// Every cost example, through the real server: the new cost price, the
// price history entry and the stock.
TEST_F(Delivery, CostPriceByAverageOrLatest) {
  // An empty mode and "Latest" with a capital both give the average, 105; the exact word "latest"
  // gives the delivered cost, 120. With stock at 0 or below the two modes agree.
  struct Case {
    int64_t stock, oldCost, qty, unitCost;
    std::string mode;
    int64_t want;
  } cases[] = {
      {30, 100, 10, 120, "average", 105}, {30, 100, 10, 120, "latest", 120},
      {30, 100, 10, 120, "", 105},        {30, 100, 10, 120, "Latest", 105},
      {0, 100, 10, 120, "average", 120},  {0, 100, 10, 120, "latest", 120},
      {-5, 100, 10, 120, "average", 120}, {-5, 100, 10, 120, "latest", 120},
      {1, 100, 1, 101, "average", 101},   {2, 100, 1, 101, "average", 100},
      {30, 100, 10, 100, "average", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stock) + " at " + std::to_string(c.oldCost) + " + " +
                 std::to_string(c.qty) + " at " + std::to_string(c.unitCost) + " " + c.mode);
    // A fresh product for each case keeps one case's stock and cost out of the next one's average.
    // The deliveries and price history do pile up, which is why the history is counted anew before
    // each delivery.
    int64_t p = product("Milo", 500, c.oldCost, c.stock);
    int64_t changes = rows("price_changes");
    int64_t id = received({item(p, c.qty, c.unitCost)}, {{"cost_mode", c.mode}});
    EXPECT_EQ(costOf(p), c.want);
    EXPECT_EQ(sellOf(p), 500);
    EXPECT_EQ(stockOf(p), c.stock + c.qty);
    // A cost that comes out unchanged, such as 30 at 100 plus 10 at 100, must add no price history
    // entry. The newest entry would then belong to an earlier case, so the checks below are
    // skipped.
    if (c.want == c.oldCost) {
      EXPECT_EQ(rows("price_changes"), changes);
      continue;
    }
    json change = db().queryMap("SELECT * FROM price_changes ORDER BY id DESC");
    EXPECT_EQ(change["product_id"], p);
    EXPECT_EQ(change["old_cost"], c.oldCost);
    EXPECT_EQ(change["new_cost"], c.want);
    // A cost change records the selling price too, the same on both sides, because the line
    // carried none.
    EXPECT_EQ(change["old_sell"], 500);
    EXPECT_EQ(change["new_sell"], 500);
    EXPECT_EQ(change["reason"], "Delivery #" + std::to_string(id));
    EXPECT_EQ(change["user_id"], adminUser.id);
  }
}

// The line's unit cost is rounded but the delivery's total is not: 2 crates of 12 at 1000 are 24
// pieces at 83, and the total stays 2 x 1000 = 2000 where 24 x 83 would be 1992.
TEST_F(Delivery, PackLinesTurnIntoPieces) {
  struct Case {
    int64_t packs, perPack, packCost;
    int64_t wantPieces, wantPieceCost, wantTotal;
  } cases[] = {
      {2, 12, 1000, 24, 83, 2000},   // 83.33 a piece; the total is not 24 x 83
      {3, 10, 1005, 30, 101, 3015},  // 100.5
      {1, 4, 1002, 4, 251, 1002},    // 250.5
      {5, 6, 1000, 30, 167, 5000},   // 166.67
      {1, 2, 0, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.packs) + " packs of " + std::to_string(c.perPack) + " at " +
                 std::to_string(c.packCost));
    int64_t p = product("Malt", 150, 0, 0);
    // 1700 is the crate's selling price and plays no part in the cost of a piece.
    int64_t crate = addPack(db(), p, "Crate", c.perPack, 1700);
    int64_t id = received({item(p, c.packs, c.packCost, crate)},
                          {{"supplier", "Kasapreko"}, {"cost_mode", "latest"}});
    json line = db().queryMap("SELECT * FROM delivery_items WHERE delivery_id = ?", {id});
    EXPECT_EQ(line["product_id"], p);
    EXPECT_EQ(line["qty"], c.wantPieces);
    EXPECT_EQ(line["unit_cost"], c.wantPieceCost);
    EXPECT_EQ(db().queryInt("SELECT total_cost FROM deliveries WHERE id = ?", {id}), c.wantTotal);
    EXPECT_EQ(stockOf(p), c.wantPieces);
    EXPECT_EQ(costOf(p), c.wantPieceCost);
    json m = lastMovement(p);
    EXPECT_EQ(m["qty"], c.wantPieces);
    EXPECT_EQ(m["unit_cost"], c.wantPieceCost);
    // The note counts packs, not pieces, and writes the pack's name in lower case.
    EXPECT_EQ(m["note"], "Delivery from Kasapreko: " + std::to_string(c.packs) + " \xC3\x97 crate");
  }
}

TEST_F(Delivery, MovementsNotesAndAudit) {
  int64_t milo = product("Milo", 500, 300, 4);
  int64_t malt = product("Malt", 150, 100, 0);
  int64_t sixPack = addPack(db(), malt, "Six Pack", 6, 850);
  // Blanks and tabs around the texts are sent on purpose: the stored delivery and the movement
  // notes must have them trimmed.
  int64_t id = received({item(milo, 10, 300), item(malt, 3, 600, sixPack)},
                        {{"supplier", "  Kasapreko Ltd \t"},
                         {"invoice_no", "  INV-77 "},
                         {"note", "  left at the back door "}});

  json d = db().queryMap("SELECT * FROM deliveries WHERE id = ?", {id});
  EXPECT_EQ(d["supplier"], "Kasapreko Ltd");
  EXPECT_EQ(d["invoice_no"], "INV-77");
  EXPECT_EQ(d["note"], "left at the back door");
  EXPECT_EQ(d["total_cost"], 10 * 300 + 3 * 600);
  EXPECT_EQ(d["user_id"], adminUser.id);

  json m = lastMovement(milo);
  EXPECT_EQ(m["kind"], "delivery");
  EXPECT_EQ(m["qty"], 10);
  // The opening stock of 4 plus the 10 delivered.
  EXPECT_EQ(m["balance_after"], 14);
  EXPECT_EQ(m["unit_cost"], 300);
  EXPECT_EQ(m["ref_type"], "delivery");
  EXPECT_EQ(m["ref_id"], id);
  EXPECT_EQ(m["user_id"], adminUser.id);
  EXPECT_EQ(m["note"], "Delivery from Kasapreko Ltd");
  EXPECT_EQ(lastMovement(malt)["note"], "Delivery from Kasapreko Ltd: 3 \xC3\x97 six pack");

  json details = lastAudit("stock.delivery");
  // The audit entry keeps the texts as they were sent, blanks included, unlike the delivery row.
  // "items" counts the two lines and not the pieces; the total is 3000 + 1800.
  EXPECT_EQ(details, json({{"supplier", "  Kasapreko Ltd \t"},
                           {"invoice_no", "  INV-77 "},
                           {"items", 2},
                           {"total_cost", 4800}}));
  EXPECT_EQ(
      db().queryMap("SELECT entity, entity_id FROM audit_log WHERE action = 'stock.delivery'"),
      json({{"entity", "delivery"}, {"entity_id", id}}));

  // Without a supplier the note is the bare word, and blanks are stored as NULL.
  int64_t plain = received({item(milo, 1, 300)}, {{"supplier", "   "}, {"invoice_no", ""}});
  EXPECT_EQ(lastMovement(milo)["note"], "Delivery");
  json p = db().queryMap("SELECT supplier, invoice_no, note FROM deliveries WHERE id = ?", {plain});
  // The note was not sent at all, and an absent text ends up as NULL just like a blank one.
  EXPECT_EQ(p, json({{"supplier", nullptr}, {"invoice_no", nullptr}, {"note", nullptr}}));
}

TEST_F(Delivery, SellPricesEnteredWithTheDelivery) {
  int64_t milo = product("Milo", 500, 300, 0);
  int64_t malt = product("Malt", 150, 100, 0);
  int64_t crate = addPack(db(), malt, "Crate", 24, 3200);

  // A piece line sets the product's price; a pack line sets the pack's.
  received({withSell(item(milo, 1, 300), 550), withSell(item(malt, 1, 2400, crate), 3300)});
  EXPECT_EQ(sellOf(milo), 550);
  // The delivered cost equals the old one, so the new selling price alone causes this entry, and
  // it is the product's only one.
  json change = db().queryMap("SELECT * FROM price_changes WHERE product_id = ?", {milo});
  EXPECT_EQ(change["old_sell"], 500);
  EXPECT_EQ(change["new_sell"], 550);
  EXPECT_EQ(change["old_cost"], 300);
  EXPECT_EQ(change["new_cost"], 300);
  // The crate's price moved from 3200 to 3300 while the price of a single piece stays as it was.
  EXPECT_EQ(sellOf(malt), 150);
  EXPECT_EQ(db().queryInt("SELECT sell_price FROM product_packs WHERE id = ?", {crate}), 3300);
  EXPECT_EQ(lastAudit("product.pack_price"),
            json({{"name", "Malt"}, {"pack", "Crate"}, {"old", 3200}, {"new", 3300}}));

  // Any price below 0, an absent price and the same price change nothing.
  int64_t changes = rows("price_changes"), audits = auditCount("product.pack_price");
  received({withSell(item(milo, 1, 300), -1), withSell(item(milo, 1, 300), INT64_MIN),
            item(milo, 1, 300), withSell(item(milo, 1, 300), 550),
            withSell(item(malt, 1, 2400, crate), -1), withSell(item(malt, 1, 2400, crate), 3300),
            item(malt, 1, 2400, crate)},
           {{"cost_mode", "latest"}});
  EXPECT_EQ(sellOf(milo), 550);
  EXPECT_EQ(db().queryInt("SELECT sell_price FROM product_packs WHERE id = ?", {crate}), 3300);
  EXPECT_EQ(rows("price_changes"), changes);
  EXPECT_EQ(auditCount("product.pack_price"), audits);
}

TEST_F(Delivery, AProductListedTwiceIsAveragedTwice) {
  int64_t p = product("Milo", 500, 100, 10);
  received({item(p, 10, 200), item(p, 20, 50)});
  // 10 at 100 + 10 at 200 = 20 at 150; then + 20 at 50 = 40 at 100.
  EXPECT_EQ(costOf(p), 100);
  EXPECT_EQ(stockOf(p), 40);
  // The final cost alone would not prove that each line is averaged in turn: taking all 40 pieces
  // at once, (1000 + 2000 + 1000) / 40, also gives 100. The step through 150 in the history does.
  json changes = db().queryMaps(
      "SELECT old_cost, new_cost FROM price_changes WHERE product_id = ? ORDER BY id", {p});
  EXPECT_EQ(changes,
            json({{{"old_cost", 100}, {"new_cost", 150}}, {{"old_cost", 150}, {"new_cost", 100}}}));
}

TEST_F(Delivery, CashiersReceiveOnlyWhenAllowedAndNeverSetPrices) {
  int64_t p = product("Malt", 150, 90, 6);
  int64_t crate = addPack(db(), p, "Crate", 12, 1700);
  // Only the exact text "1" turns the permission on; "true", "yes" and even "1 " with a trailing
  // blank leave it off.
  for (const char* value : {"0", "", "true", "1 ", "yes"}) {
    setSetting(db(), "sales_can_receive", value);
    json before = snapshot();
    Resp r = deliver(cashier, {item(p, 1, 90)});
    EXPECT_EQ(r.status, 403) << value;
    EXPECT_EQ(r.error(), "Only an admin can receive stock.") << value;
    EXPECT_EQ(snapshot(), before) << value;
  }
  // The refusal comes before the body is read.
  EXPECT_EQ(cashier.raw("POST", "/api/stock/deliveries", "{oops", {{"X-Zemora", "1"}}).status, 403);

  setSetting(db(), "sales_can_receive", "1");
  int64_t changes = rows("price_changes");
  // The costs sent, 5 a crate and 7000 a piece, and both selling prices differ from the current
  // ones, so any of them being used would show in the checks below.
  Resp r = deliver(cashier, {withSell(item(p, 2, 5, crate), 2000), withSell(item(p, 3, 7000), 999)},
                   {{"cost_mode", "latest"}});
  ASSERT_EQ(r.status, 200) << r.text;
  int64_t id = r.body["id"].get<int64_t>();
  // Whatever was sent, a crate is valued at 12 x the current cost, a piece at the cost.
  EXPECT_EQ(db().queryMaps("SELECT qty, unit_cost FROM delivery_items WHERE delivery_id = ? "
                           "ORDER BY id",
                           {id}),
            json({{{"qty", 24}, {"unit_cost", 90}}, {{"qty", 3}, {"unit_cost", 90}}}));
  // 2160 for the crates and 270 for the pieces, 2430 in all.
  EXPECT_EQ(db().queryInt("SELECT total_cost FROM deliveries WHERE id = ?", {id}),
            2 * 12 * 90 + 3 * 90);
  EXPECT_EQ(db().queryInt("SELECT user_id FROM deliveries WHERE id = ?", {id}), cashierUser.id);
  EXPECT_EQ(stockOf(p), 6 + 24 + 3);
  EXPECT_EQ(costOf(p), 90);
  EXPECT_EQ(sellOf(p), 150);
  EXPECT_EQ(db().queryInt("SELECT sell_price FROM product_packs WHERE id = ?", {crate}), 1700);
  EXPECT_EQ(rows("price_changes"), changes);
  EXPECT_EQ(auditCount("product.pack_price"), 0);
  EXPECT_EQ(auditCount("stock.delivery"), 1);

  // Listing and reading deliveries stay with the admin.
  EXPECT_EQ(cashier.get("/api/stock/deliveries").status, 403);
  EXPECT_EQ(cashier.get("/api/stock/deliveries/" + std::to_string(id)).status, 403);
}

// Every refusal answers its own words (never a database text) and writes
// nothing at all.
TEST_F(Delivery, RefusalsComeInOrderAndWriteNothing) {
  int64_t p = product("Milo", 500, 100, 5);
  int64_t other = product("Malt", 150, 90, 0);
  int64_t crate = addPack(db(), other, "Crate", 12, 1700);
  // This stock is worth 10^21, more than 64 bits hold, so averaging even one more piece into it
  // overflows. The fixture writes the row directly, without the recorder's bounds.
  int64_t big = product("Gold", 100, 1'000'000'000'000, 1'000'000'000);
  const std::string tooLarge = "That amount is too large.";
  // Bodies with several faults pin which one is named. Lines are checked in order, and within a
  // line the quantity comes before the cost and the product before the pack. The two lines of
  // 9'000'000 at 10^12 are worth 9 x 10^18 each, which fits; only their sum does not.
  struct Case {
    json body;
    std::string want;
  } cases[] = {
      {json::object(), "Add the items that arrived."},
      {{{"items", json::array()}}, "Add the items that arrived."},
      {{{"items", nullptr}}, "Add the items that arrived."},
      {{{"items", "milo"}}, "Invalid request: "},
      {{{"items", {1, 2}}}, "Invalid request: "},
      {{{"items", {{{"product_id", "one"}}}}}, "Invalid request: "},
      {{{"items", {withSell(item(p, 1, 1), 0)}}, {"supplier", 5}}, "Invalid request: "},
      {{{"items", {item(p, 1, 1)}}, {"cost_mode", true}}, "Invalid request: "},
      {{{"items", {item(p, 0, 1)}}}, "Quantities must be 1 or more."},
      {{{"items", {item(p, -2, -1)}}}, "Quantities must be 1 or more."},
      {{{"items", {item(p, 1, -1), item(p, 0, 1)}}}, "Cost prices cannot be negative."},
      {{{"items", {item(p, 1, 1), item(p, 0, -1)}}}, "Quantities must be 1 or more."},
      {{{"items", {item(p, 1'000'000'001, 1)}}}, "That quantity is too large."},
      {{{"items", {item(p, 1, 1'000'000'000'001)}}}, tooLarge},
      {{{"items", {withSell(item(p, 1, 1), 1'000'000'000'001)}}}, tooLarge},
      {{{"items", {item(p, 1, 1)}}, {"supplier", std::string(121, 's')}},
       "The supplier name is too long."},
      {{{"items", {item(p, 1, 1)}}, {"invoice_no", std::string(101, '7')}},
       "The invoice number is too long."},
      {{{"items", {item(p, 1, 1)}}, {"note", std::string(1001, 'n')}}, "The note is too long."},
      {{{"items", {item(999, 1, 1)}}}, "One of the products no longer exists."},
      {{{"items", {item(0, 1, 1)}}}, "One of the products no longer exists."},
      {{{"items", {item(p, 1, 1, 999)}}}, "One of the pack sizes no longer exists."},
      {{{"items", {item(p, 1, 1, crate)}}}, "One of the pack sizes no longer exists."},
      {{{"items", {item(999, 1, 1, crate)}}}, "One of the products no longer exists."},
      // qty x cost, packs x cost of a pack, the running total, the averaging.
      {{{"items", {item(p, 1'000'000'000, 1'000'000'000'000)}}}, tooLarge},
      {{{"items", {item(other, 1'000'000'000, 1'000'000'000'000, crate)}}}, tooLarge},
      {{{"items",
         {item(p, 9'000'000, 1'000'000'000'000), item(other, 9'000'000, 1'000'000'000'000)}},
        {"cost_mode", "latest"}},
       tooLarge},
      {{{"items", {item(big, 1, 1)}}}, tooLarge},
  };
  // One snapshot serves all the cases, since none of them may change anything. It counts audit
  // rows too, so a refusal must not leave an audit entry either.
  json before = snapshot();
  for (const auto& c : cases) {
    Resp r = admin.post("/api/stock/deliveries", c.body);
    EXPECT_EQ(r.status, 400) << c.body.dump().substr(0, 200);
    // Only the start of the message is compared, because "Invalid request: " is followed by
    // details of the parse error.
    EXPECT_EQ(r.error().rfind(c.want, 0), 0u)
        << c.body.dump().substr(0, 200) << " -> " << r.error();
    EXPECT_EQ(snapshot(), before) << c.body.dump().substr(0, 200);
  }
  Resp bad = admin.raw("POST", "/api/stock/deliveries", "{not json", {{"X-Zemora", "1"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.error().rfind("Invalid request: ", 0), 0u);
  // The bounds themselves are accepted (the stock then is worth the largest
  // amount: one piece at the largest price).
  int64_t pearl = product("Pearl", 0, 0, 0);
  // Costs, prices and text lengths here are each exactly one below a value refused above, such as
  // 120 letters against 121.
  EXPECT_EQ(deliver(admin, {withSell(item(pearl, 1, 1'000'000'000'000), 1'000'000'000'000)},
                    {{"supplier", std::string(120, 's')},
                     {"invoice_no", std::string(100, '7')},
                     {"note", std::string(1000, 'n')}})
                .status,
            200);
  // The largest quantity, at cost 0 so that no amount comes near its own limit.
  EXPECT_EQ(deliver(admin, {item(other, 1'000'000'000, 0)}).status, 200);
}

TEST_F(Delivery, ACashiersPackLineOverflowIsRefused) {
  setSetting(db(), "sales_can_receive", "1");
  int64_t p = product("Gold", 100, 1'000'000'000'000, 0);
  int64_t crate = addPack(db(), p, "Crate", 100000, 1);
  json before = snapshot();
  // The cost sent is 0, so the overflow comes from valuing a cashier's line at the product's own
  // cost: a crate is 100000 x 10^12 = 10^17, which fits, but a million crates are 10^23.
  Resp r = deliver(cashier, {item(p, 1'000'000, 0, crate)});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "That amount is too large.");
  EXPECT_EQ(snapshot(), before);
}

// The whole delivery is one transaction: when its third line fails, the
// first two leave no trace (no delivery, no movement, no price change).
TEST_F(Delivery, AFailingThirdLineRollsBackTheWholeDelivery) {
  int64_t milo = product("Milo", 500, 100, 10);
  int64_t malt = product("Malt", 150, 90, 0);
  int64_t crate = addPack(db(), malt, "Crate", 12, 1700);
  int64_t gold = product("Gold", 100, 1'000'000'000'000, 1'000'000'000);
  // Each third line fails for a different reason. The last one passes the checks on its own
  // figures and fails only when averaged into the stock of 10^9 at 10^12.
  struct Case {
    std::string what;
    json third;
    std::string want;
  } cases[] = {
      {"missing product", item(999, 1, 1), "One of the products no longer exists."},
      {"pack of another product", item(milo, 1, 1, crate),
       "One of the pack sizes no longer exists."},
      {"missing pack", item(malt, 1, 1, 4242), "One of the pack sizes no longer exists."},
      {"overflowing average", item(gold, 1, 1), "That amount is too large."},
  };
  json before = snapshot();
  for (const auto& c : cases) {
    // The first two lines would change stock, cost, a product's price and a pack's price, so a
    // partial rollback would show in the snapshot whichever of these it missed.
    Resp r = deliver(
        admin,
        {withSell(item(milo, 10, 200), 650), withSell(item(malt, 2, 1000, crate), 1800), c.third},
        {{"supplier", "Kasapreko"}});
    EXPECT_EQ(r.status, 400) << c.what;
    EXPECT_EQ(r.error(), c.want) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
  }
  EXPECT_EQ(rows("deliveries"), 0);
  // Filtered by kind, because the opening stock of the products has movements of its own.
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM stock_movements WHERE kind = 'delivery'"), 0);
  EXPECT_EQ(rows("price_changes"), 0);
  EXPECT_EQ(costOf(milo), 100);
  EXPECT_EQ(sellOf(milo), 500);
  EXPECT_EQ(db().queryInt("SELECT sell_price FROM product_packs WHERE id = ?", {crate}), 1700);

  // The same first two lines go through on their own.
  Resp ok = deliver(
      admin, {withSell(item(milo, 10, 200), 650), withSell(item(malt, 2, 1000, crate), 1800)});
  EXPECT_EQ(ok.status, 200) << ok.text;
  // (10 x 100 + 10 x 200) / 20 = 150. Stock left behind by one of the failed deliveries would have
  // pulled this average towards 200.
  EXPECT_EQ(costOf(milo), 150);
  EXPECT_EQ(sellOf(milo), 650);
}

TEST_F(Delivery, ListAndDetail) {
  int64_t milo = product("Milo", 500, 100, 0);
  int64_t malt = product("Malt", 150, 90, 0);
  int64_t crate = addPack(db(), malt, "Crate", 12, 1700);
  int64_t first = received({item(milo, 3, 100)}, {{"supplier", "Nestle"}, {"invoice_no", "A1"}});
  int64_t second = received({item(milo, 2, 110), item(malt, 1, 1000, crate)});

  Resp list = admin.get("/api/stock/deliveries");
  ASSERT_EQ(list.status, 200) << list.text;
  ASSERT_EQ(list.body.size(), 2u);
  // The newest delivery comes first.
  json top = list.body[0];
  EXPECT_EQ(top["id"], second);
  EXPECT_EQ(top["lines"], 2);
  // Units are pieces, so the crate counts as 12, while "lines" above counts it once.
  EXPECT_EQ(top["units"], 2 + 12);
  EXPECT_EQ(top["total_cost"], 220 + 1000);
  EXPECT_EQ(top["supplier"], nullptr);
  EXPECT_EQ(top["by_name"], "ama");
  EXPECT_EQ(list.body[1]["id"], first);
  EXPECT_EQ(list.body[1]["supplier"], "Nestle");
  EXPECT_EQ(list.body[1]["invoice_no"], "A1");
  for (const char* key :
       {"id", "at", "supplier", "invoice_no", "total_cost", "note", "by_name", "lines", "units"})
    EXPECT_TRUE(top.contains(key)) << key;

  // A period without deliveries answers an empty array, not null.
  EXPECT_EQ(admin.get("/api/stock/deliveries?from=2001-01-01&to=2001-01-31").body, json::array());
  EXPECT_EQ(admin.get("/api/stock/deliveries?from=" + todayStr()).body.size(), 2u);
  Resp badDate = admin.get("/api/stock/deliveries?from=yesterday");
  EXPECT_EQ(badDate.status, 400);
  EXPECT_EQ(badDate.error(), "Dates must look like 2026-10-17");

  // The detail shows the product's name as it is now, not as it was when the delivery came in.
  db().exec("UPDATE products SET name = 'Milo Tin' WHERE id = ?", {milo});
  Resp one = admin.get("/api/stock/deliveries/" + std::to_string(second));
  ASSERT_EQ(one.status, 200) << one.text;
  EXPECT_EQ(one.body["delivery"]["id"], second);
  EXPECT_EQ(one.body["delivery"]["total_cost"], 1220);
  EXPECT_EQ(one.body["delivery"]["by_name"], "ama");
  EXPECT_EQ(one.body["delivery"]["user_id"], adminUser.id);
  EXPECT_TRUE(one.body["delivery"].contains("at"));
  // A line's total is its pieces times the rounded unit cost, 12 x 83 = 996, so the lines add up
  // to 1216 while the delivery's own total stays at the 1220 paid.
  EXPECT_EQ(one.body["items"], json({{{"product_id", milo},
                                      {"name", "Milo Tin"},
                                      {"qty", 2},
                                      {"unit_cost", 110},
                                      {"line_total", 220}},
                                     {{"product_id", malt},
                                      {"name", "Malt"},
                                      {"qty", 12},
                                      {"unit_cost", 83},
                                      {"line_total", 996}}}));

  Resp missing = admin.get("/api/stock/deliveries/999");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error(), "Not found");
  // An id that is not a number is a bad request, whereas a well-formed id that does not exist is
  // 404.
  EXPECT_EQ(admin.get("/api/stock/deliveries/abc").status, 400);

  // A receiving user that is gone leaves the name empty.
  db().exec("UPDATE deliveries SET user_id = 4242 WHERE id = ?", {first});
  // The delivery itself must stay in the list; only the name becomes null.
  EXPECT_EQ(admin.get("/api/stock/deliveries").body[1]["by_name"], nullptr);
}

}  // namespace
}  // namespace zemora::test
