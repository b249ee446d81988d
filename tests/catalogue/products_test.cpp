/*
 * Exercises creating, updating, pricing and reading products over HTTP. Most tests create a
 * product with the admin client, send a change, then compare the product detail with rows counted
 * straight from the database. Those counts add up over a test, so the order of requests within it
 * matters. Sales for the statistics are inserted directly by a helper, and the last test runs its
 * own server with an extra route that provokes a duplicate barcode.
 */
#include "app/app.h"
#include "catalogue/fixture.h"

namespace zemora::test {
namespace {

using Products = CatalogueTest;

// The first half checks refusals, the second what cleaning does to accepted values. Length is
// measured after trimming: "   A   " is seven characters as sent, but one letter remains and that
// is too short.
TEST_F(Products, CreateCleansTheRequestAndRefusesBadFigures) {
  struct Case {
    json body;
    int status;
    const char* error;
  } cases[] = {
      {{{"name", "A"}}, 400, "Give the product a name."},
      {{{"name", "   A   "}}, 400, "Give the product a name."},
      {{{"name", std::string(121, 'x')}}, 400, "The product name is too long."},
      {{{"name", "Rice"}, {"sell_price", -1}}, 400, "Prices cannot be negative."},
      {{{"name", "Rice"}, {"cost_price", -1}}, 400, "Prices cannot be negative."},
      {{{"name", "Rice"}, {"reorder_level", -1}}, 400, "The low-stock level cannot be negative."},
      // The first failure wins.
      {{{"name", "R"}, {"sell_price", -1}}, 400, "Give the product a name."},
      {{{"name", 5}}, 400, "Invalid request: \"name\" must be a text"},
  };
  for (const auto& c : cases) {
    Resp r = admin.post("/api/products", c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.error(), c.error) << c.body;
  }
  // Refused requests must not leave a product behind, whichever field was at fault.
  EXPECT_EQ(count("SELECT count(*) FROM products"), 0);

  // Runs of blanks and tabs inside a name shrink to one space, a unit of blanks falls back to
  // "pc", and the barcode loses its outer spaces.
  int64_t id = create({{"name", "  Ab \t  cd  "}, {"unit", "   "}, {"barcode", "  77  "}});
  json p = product(id)["product"];
  EXPECT_EQ(p["name"], "Ab cd");
  EXPECT_EQ(p["unit"], "pc");
  EXPECT_EQ(p["barcode"], "77");
  EXPECT_EQ(p["active"], 1);
  EXPECT_EQ(p["category_id"], nullptr);
  // 120 characters is the longest name accepted, the counterpart of the 121 refused above.
  EXPECT_EQ(create({{"name", std::string(120, 'y')}}) > 0, true);
}

// A stock of zero writes no movement, and any other opening figure writes a single one whose
// quantity and balance are equal.
TEST_F(Products, OpeningStockIsOneMovement) {
  int64_t none = create({{"name", "Sugar"}, {"stock", 0}});
  EXPECT_EQ(count("SELECT count(*) FROM stock_movements WHERE product_id = ?", {none}), 0);

  // The cost price of 450 is expected again as the movement's unit cost, so the opening stock is
  // valued at what the product cost when it was created.
  int64_t id = create({{"name", "Milo"}, {"stock", 12}, {"cost_price", 450}});
  json d = product(id);
  EXPECT_EQ(d["product"]["stock"], 12);
  ASSERT_EQ(d["movements"].size(), 1u);
  json m = d["movements"][0];
  EXPECT_EQ(m["kind"], "opening");
  EXPECT_EQ(m["qty"], 12);
  EXPECT_EQ(m["balance_after"], 12);
  EXPECT_EQ(m["unit_cost"], 450);
  EXPECT_EQ(m["note"], "Opening stock");
  // An opening movement has no other record behind it, so both reference fields are null, while
  // by_name still gives the user who sent the request.
  EXPECT_EQ(m["ref_type"], nullptr);
  EXPECT_EQ(m["ref_id"], nullptr);
  EXPECT_EQ(m["by_name"], "ama");

  // A negative opening stock is accepted and kept as it is, not refused or raised to zero.
  int64_t owed = create({{"name", "Owed"}, {"stock", -3}});
  EXPECT_EQ(product(owed)["product"]["stock"], -3);

  // Three products are created in this test, so the entry is picked by entity_id and not just by
  // its action.
  json a = server.db().queryMap(
      "SELECT action, entity, entity_id, details, username FROM audit_log "
      "WHERE action = 'product.create' AND entity_id = ?",
      {id});
  EXPECT_EQ(a["entity"], "product");
  EXPECT_EQ(a["username"], "ama");
  // The details column holds JSON as text and has to be parsed first. The selling price was not
  // sent and is recorded as 0.
  EXPECT_EQ(json::parse(a["details"].get<std::string>()),
            json({{"name", "Milo"}, {"sell_price", 0}, {"cost_price", 450}, {"stock", 12}}));
}

// Names are compared without regard to case or outer spaces. The message quotes the new name as
// cleaned, "RICE", not the stored "Rice".
TEST_F(Products, ANameInUseByAnActiveProductIsRefused) {
  int64_t rice = create({{"name", "Rice"}});
  Resp r = admin.post("/api/products", {{"name", "  RICE "}});
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.error(), "A product called \"RICE\" already exists.");

  // Switching the product off frees its name. The status is asserted because the create that
  // follows would otherwise be refused for a name still in use.
  ASSERT_EQ(
      admin.put("/api/products/" + std::to_string(rice), {{"name", "Rice"}, {"active", false}})
          .status,
      200);
  EXPECT_GT(create({{"name", "rice"}}), 0);
  // Renaming does not look for another product of that name.
  int64_t beans = create({{"name", "Beans"}});
  EXPECT_EQ(admin.put("/api/products/" + std::to_string(beans), {{"name", "rice"}}).status, 200);
}

TEST_F(Products, ABarcodeHeldByAProductOrAnActivePackIsRefused) {
  // The double braces around the pack make a list that holds one object. With a single pair,
  // nlohmann json would build "packs" as an object, which is refused as not being a list.
  int64_t milo = create({{"name", "Milo"},
                         {"barcode", "111"},
                         {"packs", {{{"name", "Box"}, {"qty", 10}, {"barcode", "222"}}}}});
  struct Case {
    const char* barcode;
    // The holder as the message words it: the product's name alone, or followed by the pack's name
    // in brackets when a pack has the barcode.
    const char* holder;
  } cases[] = {{"111", "Milo"}, {"222", "Milo (Box)"}};
  for (const auto& c : cases) {
    // The name Other is not in use, so the barcode is the only thing that can be refused here.
    Resp r = admin.post("/api/products", {{"name", "Other"}, {"barcode", c.barcode}});
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.error(),
              std::string("The barcode ") + c.barcode + " is already used by " + c.holder + ".");
  }
  std::string path = "/api/products/" + std::to_string(milo);
  // Its own barcode does not count; its own active pack's does.
  EXPECT_EQ(admin.put(path, {{"name", "Milo"}, {"barcode", "111"}}).status, 200);
  Resp own = admin.put(path, {{"name", "Milo"}, {"barcode", "222"}});
  EXPECT_EQ(own.status, 409);
  EXPECT_EQ(own.error(), "The barcode 222 is already used by Milo (Box).");
  EXPECT_EQ(count("SELECT count(*) FROM products"), 1);
}

// The one-piece pack is the only fault. Stock and category are fine on their own, so a row left in
// any of these four tables would mean a half-finished create.
TEST_F(Products, AFailingPackListUndoesTheWholeCreate) {
  Resp r = admin.post("/api/products", {{"name", "Milo"},
                                        {"stock", 5},
                                        {"category_name", "Drinks"},
                                        {"packs", {{{"name", "Box"}, {"qty", 1}}}}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "Box: a pack holds at least 2 pieces.");
  EXPECT_EQ(count("SELECT count(*) FROM products"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM categories"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log"), 0);
}

// An entry is written when either price differs from the stored one. The three steps are a create
// at 500 and 400, a save with the same prices, and a save that moves only the cost to 420.
TEST_F(Products, UpdateWritesPriceChangesOnlyWhenAPriceMoves) {
  int64_t id = create({{"name", "Milo"}, {"sell_price", 500}, {"cost_price", 400}, {"stock", 4}});
  std::string path = "/api/products/" + std::to_string(id);
  json same = {{"name", "Milo"}, {"sell_price", 500}, {"cost_price", 400}, {"stock", 99}};
  ASSERT_EQ(admin.put(path, same).status, 200);
  EXPECT_EQ(count("SELECT count(*) FROM price_changes"), 0);
  EXPECT_EQ(product(id)["product"]["stock"], 4);  // the body's stock is ignored

  // Only the cost moves, but the entry records both prices, so the selling price shows 500 as old
  // and new. The reason is trimmed.
  json cost = {{"name", "Milo"}, {"sell_price", 500}, {"cost_price", 420}, {"reason", "  dearer "}};
  ASSERT_EQ(admin.put(path, cost).status, 200);
  json d = product(id);
  ASSERT_EQ(d["prices"].size(), 1u);
  // The time cannot be predicted, so it is copied from the answer itself. That leaves its value
  // unchecked but still fails if a key is missing or added.
  EXPECT_EQ(d["prices"][0], json({{"at", d["prices"][0]["at"]},
                                  {"old_sell", 500},
                                  {"new_sell", 500},
                                  {"old_cost", 400},
                                  {"new_cost", 420},
                                  {"reason", "dearer"},
                                  {"by_name", "ama"}}));
  // One entry in all, so neither the create nor the save with unchanged prices was logged as a
  // price change.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'product.price'"), 1);
  EXPECT_EQ(json::parse(*server.db().queryText(
                "SELECT details FROM audit_log WHERE action = 'product.price'")),
            json({{"name", "Milo"},
                  {"old_sell", 500},
                  {"new_sell", 500},
                  {"old_cost", 400},
                  {"new_cost", 420},
                  {"reason", "dearer"}}));
}

TEST_F(Products, UpdateAuditsRenamesAndSwitchingOff) {
  int64_t id = create({{"name", "Milo"}});
  std::string path = "/api/products/" + std::to_string(id);
  // Each successful save adds a product.update entry, so the highest id is the latest. The result
  // is dereferenced directly, so at least one save must come before the first call.
  auto lastDetails = [&] {
    return json::parse(*server.db().queryText(
        "SELECT details FROM audit_log WHERE action = 'product.update' ORDER BY id DESC LIMIT 1"));
  };
  ASSERT_EQ(admin.put(path, {{"name", "Milo"}}).status, 200);
  // A save that changes nothing is still logged, with the name alone. The old name and the active
  // flag are added only when they change, as the next save shows.
  EXPECT_EQ(lastDetails(), json({{"name", "Milo"}}));
  ASSERT_EQ(admin.put(path, {{"name", "Milo 400g"}, {"active", false}}).status, 200);
  EXPECT_EQ(lastDetails(), json({{"name", "Milo 400g"}, {"old_name", "Milo"}, {"active", false}}));
  // Without "active" the flag stays as it is.
  ASSERT_EQ(admin.put(path, {{"name", "Milo 400g"}}).status, 200);
  EXPECT_EQ(product(id)["product"]["active"], 0);

  Resp missing = admin.put("/api/products/999", {{"name", "Milo"}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error(), "Product not found");
  // No product 999 exists, yet the answer is about the short name: the request is checked before
  // the product is looked up.
  Resp bad = admin.put("/api/products/999", {{"name", "M"}});
  EXPECT_EQ(bad.error(), "Give the product a name.");
}

// Follows one product through its categories: Drinks found by name, Tins made on the spot, Drinks
// again by id, and none at all.
TEST_F(Products, CategoryByNameIsFoundWithoutRegardToCaseOrMade) {
  int64_t drinks = admin.post("/api/categories", {{"name", "Drinks"}}).body["id"];
  // The name is trimmed and matched without regard to case. The stored spelling wins, and the
  // count of 1 shows that no second category was made.
  int64_t id = create({{"name", "Milo"}, {"category_name", "  dRINKS "}});
  EXPECT_EQ(product(id)["product"]["category_id"], drinks);
  EXPECT_EQ(product(id)["product"]["category"], "Drinks");
  EXPECT_EQ(count("SELECT count(*) FROM categories"), 1);

  std::string path = "/api/products/" + std::to_string(id);
  // No category has this name yet, so the save creates it and moves the product there.
  ASSERT_EQ(admin.put(path, {{"name", "Milo"}, {"category_name", "Tins"}}).status, 200);
  EXPECT_EQ(product(id)["product"]["category"], "Tins");
  ASSERT_EQ(admin.put(path, {{"name", "Milo"}, {"category_id", drinks}}).status, 200);
  EXPECT_EQ(product(id)["product"]["category_id"], drinks);
  // An empty category name clears the category; both the id and the name come back as null.
  ASSERT_EQ(admin.put(path, {{"name", "Milo"}, {"category_name", ""}}).status, 200);
  EXPECT_EQ(product(id)["product"]["category_id"], nullptr);
  EXPECT_EQ(product(id)["product"]["category"], nullptr);
}

// This route changes prices without sending the rest of the product. Sending the price already
// stored still answers ok but writes no history.
TEST_F(Products, QuickPriceChange) {
  int64_t id = create({{"name", "Milo"}, {"sell_price", 500}, {"cost_price", 400}});
  std::string path = "/api/products/" + std::to_string(id) + "/price";
  EXPECT_EQ(admin.post(path, {{"sell_price", 500}}).body, json({{"ok", true}}));
  EXPECT_EQ(count("SELECT count(*) FROM price_changes"), 0);

  // The cost price is left out and stays at 400, and an empty reason is stored as null.
  ASSERT_EQ(admin.post(path, {{"sell_price", 550}, {"reason", ""}}).status, 200);
  json p = product(id);
  EXPECT_EQ(p["product"]["sell_price"], 550);
  EXPECT_EQ(p["product"]["cost_price"], 400);
  EXPECT_EQ(p["prices"][0]["reason"], nullptr);
  ASSERT_EQ(admin.post(path, {{"sell_price", 550}, {"cost_price", 410}}).status, 200);
  EXPECT_EQ(product(id)["product"]["cost_price"], 410);
  // Of the three requests so far, the first repeated 500 and counted for nothing. The second moved
  // the selling price to 550 and the third only the cost to 410, which makes two entries.
  EXPECT_EQ(count("SELECT count(*) FROM price_changes"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'product.price'"), 2);

  // The second body has a valid selling price, so its refusal can come only from the negative
  // cost.
  for (json body : {json{{"sell_price", -1}}, json{{"sell_price", 5}, {"cost_price", -1}}}) {
    Resp r = admin.post(path, body);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.error(), "Prices cannot be negative.");
  }
  // This route words its 404 differently from the product detail and the full update, which say
  // "Product not found".
  Resp missing = admin.post("/api/products/999/price", {{"sell_price", 5}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error(), "Not found");
  EXPECT_EQ(staff.post(path, {{"sell_price", 1}}).status, 403);
}

// Covers both ways a cost could reach staff: as a field of the product, in the detail and in the
// list, and through the sections that only an admin's detail contains.
TEST_F(Products, CostPricesReachOnlyAdmins) {
  int64_t id = create({{"name", "Milo"}, {"cost_price", 400}, {"stock", 2}});
  std::string path = "/api/products/" + std::to_string(id);
  json mine = staff.get(path).body;
  // The product must be the only key. Movements carry unit costs, price entries old and new costs,
  // and the statistics a profit, so those sections would give the cost away.
  EXPECT_EQ(mine.size(), 1u);
  EXPECT_FALSE(mine["product"].contains("cost_price"));
  EXPECT_EQ(mine["product"]["packs"], json::array());
  EXPECT_FALSE(staff.get("/api/products").body[0].contains("cost_price"));

  json full = admin.get(path).body;
  EXPECT_EQ(full["product"]["cost_price"], 400);
  for (const char* key : {"movements", "prices", "stats"}) EXPECT_TRUE(full.contains(key)) << key;
  EXPECT_EQ(admin.get("/api/products").body[0]["cost_price"], 400);

  EXPECT_EQ(staff.post("/api/products", {{"name", "Tea"}}).status, 403);
  // A client that has not signed in gets 401, while a signed-in user without the rights gets 403.
  EXPECT_EQ(Client(server.port()).get("/api/products").status, 401);
  Resp missing = admin.get("/api/products/999");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error(), "Product not found");
  // Zero is a number but not a valid id, so it is refused like "abc" and does not reach the 404
  // that 999 gets.
  for (const char* bad : {"/api/products/abc", "/api/products/0"})
    EXPECT_EQ(admin.get(bad).error(), "invalid id") << bad;
}

// Puts a sale of `qty` units of `packQty` pieces straight into the database.
void addSale(Pool& db, int64_t userId, int64_t productId, const std::string& at,
             const std::string& status, int64_t qty, int64_t packQty, int64_t price,
             int64_t unitCost) {
  // Static, so it keeps rising from call to call and gives every sale its own receipt number,
  // starting at 1001.
  static int64_t receipt = 1000;
  // The price is per unit sold, so the pack size plays no part in the money: 3 packs at 900 make
  // 2700, whatever each one holds.
  int64_t total = qty * price;
  int64_t sale = db.insert(
      "INSERT INTO sales(receipt_no, created_at, user_id, subtotal, total, cost_total, "
      "paid_cash, amount_given, status) VALUES(?,?,?,?,?,?,?,?,?)",
      {++receipt, at, userId, total, total, qty * unitCost, total, total, status});
  // The item needs the new sale's id, so the sale goes in first. Quantity and pack size are stored
  // apart, and the pieces sold are their product.
  db.insert(
      "INSERT INTO sale_items(sale_id, product_id, name, qty, unit_price, unit_cost, line_total, "
      "pack_qty) VALUES(?,?,?,?,?,?,?,?)",
      {sale, productId, "x", qty, price, unitCost, total, packQty});
}

TEST_F(Products, StatsCountCompletedSalesInPieces) {
  int64_t id = create({{"name", "Milo"}});
  // With no sales the sums are 0 and not null; only the date of the last sale is null.
  json empty = product(id)["stats"];
  EXPECT_EQ(empty, json({{"qty_30d", 0},
                         {"revenue_30d", 0},
                         {"profit_30d", 0},
                         {"qty_all", 0},
                         {"last_sold", nullptr}}));

  // Voided sales never count.
  addSale(server.db(), adminUser.id, id, "2020-01-01 10:00:00", "voided", 9, 1, 100, 50);
  EXPECT_EQ(product(id)["stats"], empty);

  // This sale is far older than 30 days, so its 2 pieces count in the overall quantity but in none
  // of the 30-day figures.
  addSale(server.db(), adminUser.id, id, "2020-01-02 10:00:00", "completed", 2, 1, 100, 60);
  // 3 packs of 10 pieces at 900 each, cost 700 a pack, today.
  std::string now = server.db().queryText("SELECT datetime('now', 'localtime')").value();
  addSale(server.db(), adminUser.id, id, now, "completed", 3, 10, 900, 700);
  // The recent sale gives 3 x 10 = 30 pieces, 3 x 900 = 2700 in revenue and 2700 - 3 x 700 = 600
  // in profit. The older sale's 2 pieces bring the overall quantity to 32.
  json s = product(id)["stats"];
  EXPECT_EQ(s["qty_30d"], 30);
  EXPECT_EQ(s["revenue_30d"], 2700);
  EXPECT_EQ(s["profit_30d"], 600);
  EXPECT_EQ(s["qty_all"], 32);
  EXPECT_EQ(s["last_sold"], now);
}

TEST_F(Products, DetailListsMovementsNewestFirst) {
  int64_t id = create({{"name", "Milo"}, {"stock", 1}});
  // With the opening movement this makes 306 rows, more than the 300 the detail returns.
  for (int i = 0; i < 305; ++i)
    withTx(server.db(), [&](Tx& tx) {
      // No user is given, which is why by_name is null in the result.
      moveStock(tx, StockMove{.productId = id, .qty = 1, .kind = "adjust", .note = "n"});
    });
  json m = product(id)["movements"];
  ASSERT_EQ(m.size(), 300u);
  // The newest balance is 1 + 305 = 306 and the last one listed is 306 - 299 = 7. The opening
  // stock and the first five adjustments drop off the end.
  EXPECT_EQ(m[0]["balance_after"], 306);
  EXPECT_EQ(m[299]["balance_after"], 7);
  EXPECT_EQ(m[0]["by_name"], nullptr);
}

}  // namespace
}  // namespace zemora::test

namespace zemora::test {
namespace {

// A duplicate that only the database catches is answered by the frame's
// mapping of UNIQUE failures.
TEST(ProductUniqueness, TheDatabaseHasTheLastWordOnBarcodes) {
  // The route inserts directly and so skips the barcode check that the product requests make. The
  // second insert breaks the UNIQUE rule, and the error leaves both the transaction and the
  // handler for the frame to answer.
  TestServer server({{"POST", "/api/test/dup", kAdmin, [](Context& app, Request&, const User*) {
                        withTx(*app.db, [&](Tx& tx) {
                          for (int i = 0; i < 2; ++i)
                            tx.insert(
                                "INSERT INTO products(name, barcode, created_at, updated_at) "
                                "VALUES('x', '42', '', '')");
                        });
                        return Reply();
                      }}});
  Client admin = signedIn(server, "ama", "admin");
  Resp r = admin.post("/api/test/dup");
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.error(), "Another product already uses this barcode.");
  // The first insert had succeeded on its own, so a count of 0 shows that the transaction took it
  // back.
  EXPECT_EQ(server.db().queryInt("SELECT count(*) FROM products"), 0);
}

}  // namespace
}  // namespace zemora::test
