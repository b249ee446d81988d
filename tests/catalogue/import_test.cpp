// POST /api/products/import and the import template, through the real server.
#include <fstream>
#include <sstream>

#include "backup/exports.h"
#include "catalogue/fixture.h"

namespace zemora::test {
namespace {

// Adds import calls and direct database reads to the catalogue fixture, whose TearDown also checks
// after every test here that stock still matches the movement history.
class Import : public CatalogueTest {
 protected:
  // Returns the answer whatever its status, for the tests that expect a refusal. Sending set_stock
  // as false by default means that matched products keep their stock.
  Resp import(json rows, bool setStock = false) {
    return admin.post("/api/products/import", {{"rows", std::move(rows)}, {"set_stock", setStock}});
  }

  // Imports and expects success; gives the answer.
  json imported(json rows, bool setStock = false) {
    // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value.
    Resp r = import(std::move(rows), setStock);
    EXPECT_EQ(r.status, 200) << r.text;
    return r.body;
  }

  // Reads the table itself, so a test sees the stored columns and not what the product API makes
  // of them.
  json row(int64_t id) { return server.db().queryMap("SELECT * FROM products WHERE id = ?", {id}); }

  // Oldest first, so index 0 is a product's opening movement where it has one.
  json movements(int64_t id) {
    return server.db().queryMaps(
        "SELECT kind, qty, balance_after, unit_cost, ref_type, ref_id, user_id, note "
        "FROM stock_movements WHERE product_id = ? ORDER BY id",
        {id});
  }

  // Product names are not unique, so the newest product with exactly this name is taken.
  int64_t idOf(const std::string& name) {
    return count("SELECT id FROM products WHERE name = ? ORDER BY id DESC LIMIT 1", {name});
  }
};

// Builds the whole expected answer. The problems are compared in order too, so they must come in
// the order of the rows.
json counts(int created, int updated, int skipped, json problems = json::array()) {
  return {{"created", created}, {"updated", updated}, {"skipped", skipped}, {"problems", problems}};
}

// A shop's whole price list in one go: 100,000 rows with every column fit
// the import's body and value limits. (Single-letter names are skipped, so
// the database has no work to do.)
TEST_F(Import, AHundredThousandRowPriceListIsTaken) {
  // The barcodes run from 6001000000000 upwards and are all different, so no two rows clash.
  json rows = json::array();
  for (int i = 0; i < 100000; ++i)
    rows.push_back({{"name", "x"},
                    {"barcode", "600" + std::to_string(1000000000 + i)},
                    {"category", "Beverages and soft drinks"},
                    {"unit", "sachet"},
                    {"cost_price", 123456},
                    {"sell_price", 234567},
                    {"stock", 1000},
                    {"reorder_level", 100}});
  // A name that is too short counts as skipped but adds no problem, so the list stays empty even
  // for 100,000 such rows.
  EXPECT_EQ(imported(std::move(rows)), counts(0, 0, 100000));
}

TEST_F(Import, NewRowsCreateProductsWithTheirOpeningStock) {
  // Rows are numbered as in a spreadsheet with a heading on row 1. The first entry here is
  // therefore row 2 and the fourth, Kivo rice, is row 5.
  json got = imported({
      {{"name", "  Milo   3 in 1  "},
       {"barcode", " 600123 "},
       {"category", " Beverages "},
       {"unit", " strip "},
       {"cost_price", 3300},
       {"sell_price", 3800},
       {"stock", 12},
       {"reorder_level", 3}},
      {{"name", "Ama oats"}},
      {{"name", "Kivo gari"}, {"stock", -4}},
      {{"name", "Kivo rice"}, {"stock", 4}, {"reorder_level", -2}},
  });
  EXPECT_EQ(got, counts(3, 0, 1, {"Row 5 (Kivo rice): low-stock level cannot be negative"}));

  json milo = row(idOf("Milo 3 in 1"));
  // From here on the values show the cleaning of texts: outer spaces are dropped, and a run of
  // spaces inside the name becomes one.
  EXPECT_EQ(milo["barcode"], "600123");
  EXPECT_EQ(milo["unit"], "strip");
  EXPECT_EQ(milo["cost_price"], 3300);
  EXPECT_EQ(milo["sell_price"], 3800);
  EXPECT_EQ(milo["stock"], 12);
  EXPECT_EQ(milo["reorder_level"], 3);
  EXPECT_EQ(milo["active"], 1);
  EXPECT_EQ(milo["created_at"], milo["updated_at"]);
  // The category did not exist before; the import made it under its trimmed name and linked the
  // product to it.
  EXPECT_EQ(count("SELECT id FROM categories WHERE name = 'Beverages'"), milo["category_id"]);
  // Opening stock is written as a movement that carries the row's cost price and the importing
  // admin. Without it the stock would not match the history.
  EXPECT_EQ(movements(milo["id"]), json::array({{{"kind", "opening"},
                                                 {"qty", 12},
                                                 {"balance_after", 12},
                                                 {"unit_cost", 3300},
                                                 {"ref_type", nullptr},
                                                 {"ref_id", nullptr},
                                                 {"user_id", adminUser.id},
                                                 {"note", "Opening stock (import)"}}}));

  json oats = row(idOf("Ama oats"));
  EXPECT_EQ(oats["barcode"], nullptr);
  EXPECT_EQ(oats["category_id"], nullptr);
  // The row gave only a name, so this and the figures around it are the defaults of a new product.
  EXPECT_EQ(oats["unit"], "pc");
  EXPECT_EQ(oats["cost_price"], 0);
  EXPECT_EQ(oats["sell_price"], 0);
  EXPECT_EQ(oats["reorder_level"], 0);
  // No stock in the row means no opening movement at all, not one with a quantity of 0.
  EXPECT_EQ(movements(oats["id"]), json::array());

  // A negative opening stock is taken, as the product form takes it; a
  // negative low-stock level is not, as the form refuses it.
  json gari = row(idOf("Kivo gari"));
  EXPECT_EQ(gari["stock"], -4);
  EXPECT_EQ(gari["reorder_level"], 0);
  EXPECT_EQ(movements(gari["id"])[0]["qty"], -4);
  EXPECT_EQ(count("SELECT count(*) FROM products WHERE name = 'Kivo rice'"), 0);
}

TEST_F(Import, MatchesByBarcodeFirstThenByNameWithoutLetterCase) {
  int64_t oldMilo = create({{"name", "Milo"}, {"barcode", "111"}, {"sell_price", 100}});
  // Made inactive directly in the database, so that the name "Milo" ends up on one inactive and
  // one active product.
  server.db().exec("UPDATE products SET active = 0 WHERE id = ?", {oldMilo});
  int64_t newMilo = create({{"name", "Milo"}, {"sell_price", 200}});
  int64_t oats = create({{"name", "Ama Oats"}, {"barcode", "222"}, {"sell_price", 300}});
  ASSERT_EQ(row(oldMilo)["active"], 0);

  // The cases run in order on the same products. Between them they show that a barcode wins over
  // the name, that an active product wins over an inactive one of the same name, and that a
  // barcode nobody has does not stop a match by name.
  struct Case {
    const char* what;
    json row;
    int64_t updated;  // the product the row changed
  } cases[] = {
      {"name held by an inactive and an active product",
       {{"name", "milo"}, {"sell_price", 210}},
       newMilo},
      {"barcode of an inactive product",
       {{"name", "Renamed"}, {"barcode", " 111 "}, {"sell_price", 110}},
       oldMilo},
      {"unknown barcode falls back to the name",
       {{"name", "AMA  OATS"}, {"barcode", "999"}, {"sell_price", 310}},
       oats},
  };
  for (const auto& c : cases) {
    int64_t before = count("SELECT count(*) FROM products");
    EXPECT_EQ(imported({c.row}), counts(0, 1, 0)) << c.what;
    // An unchanged number of products shows that the row found its match and did not create a
    // duplicate.
    EXPECT_EQ(count("SELECT count(*) FROM products"), before) << c.what;
    EXPECT_EQ(row(c.updated)["sell_price"], c.row["sell_price"]) << c.what;
  }
  // A matched inactive product comes back, under its own name.
  EXPECT_EQ(row(oldMilo)["active"], 1);
  EXPECT_EQ(row(oldMilo)["name"], "Milo");
  EXPECT_EQ(row(newMilo)["name"], "Milo");
  EXPECT_EQ(row(oats)["name"], "Ama Oats");
  // The barcode of the row is given to the product it matched by name.
  EXPECT_EQ(row(oats)["barcode"], "999");
}

TEST_F(Import, UpdatesOnlyWhatTheRowGives) {
  // Every column the import can update gets a value that is neither empty nor zero, so that a
  // wrongly cleared one shows up.
  int64_t id = create({{"name", "Milo"},
                       {"barcode", "111"},
                       {"category_name", "Drinks"},
                       {"unit", "tin"},
                       {"cost_price", 80},
                       {"sell_price", 100},
                       {"reorder_level", 4}});
  json before = row(id);
  // The order matters, because all cases change one product. The first three leave its values
  // alone and so can expect 80, 100 and 4; "zero is a value" then overwrites them, and
  // "everything" replaces the zeros.
  struct Case {
    const char* what;
    json row;
    json want;  // columns after the import
  } cases[] = {
      {"nothing but the name",
       {{"name", "Milo"}},
       {{"barcode", "111"},
        {"category_id", before["category_id"]},
        {"unit", "tin"},
        {"cost_price", 80},
        {"sell_price", 100},
        {"reorder_level", 4}}},
      {"empty texts and nulls",
       {{"name", "Milo"},
        {"barcode", " "},
        {"category", ""},
        {"unit", " "},
        {"cost_price", nullptr},
        {"sell_price", nullptr},
        {"reorder_level", nullptr}},
       {{"barcode", "111"},
        {"category_id", before["category_id"]},
        {"unit", "tin"},
        {"cost_price", 80},
        {"sell_price", 100},
        {"reorder_level", 4}}},
      {"negative figures are left out",
       {{"name", "Milo"}, {"cost_price", -1}, {"sell_price", -5}, {"reorder_level", -1}},
       {{"cost_price", 80}, {"sell_price", 100}, {"reorder_level", 4}}},
      {"zero is a value",
       {{"name", "Milo"}, {"cost_price", 0}, {"sell_price", 0}, {"reorder_level", 0}},
       {{"cost_price", 0}, {"sell_price", 0}, {"reorder_level", 0}}},
      {"everything",
       {{"name", "Milo"},
        {"barcode", "333"},
        {"category", "Tins"},
        {"unit", "can"},
        {"cost_price", 90},
        {"sell_price", 120},
        {"reorder_level", 6}},
       {{"barcode", "333"},
        {"unit", "can"},
        {"cost_price", 90},
        {"sell_price", 120},
        {"reorder_level", 6}}},
  };
  for (const auto& c : cases) {
    // A row that matches counts as updated even when it changes nothing. Negative figures for an
    // existing product are passed over without a problem, while for a new product a negative price
    // refuses the row.
    EXPECT_EQ(imported({c.row}), counts(0, 1, 0)) << c.what;
    json now = row(id);
    // Only the columns listed in want are compared, so a case may leave out those it does not care
    // about.
    for (auto& [k, v] : c.want.items()) EXPECT_EQ(now[k], v) << c.what << ": " << k;
    EXPECT_EQ(now["name"], "Milo") << c.what;
  }
  // Checked after the loop because the Tins category is made by the last case, so its id is
  // unknown when the table is built.
  EXPECT_EQ(row(id)["category_id"], count("SELECT id FROM categories WHERE name = 'Tins'"));
}

TEST_F(Import, APriceChangeIsLoggedAsImported) {
  int64_t id = create({{"name", "Milo"}, {"cost_price", 80}, {"sell_price", 100}});
  // The same prices as before, so nothing may be logged.
  imported({{{"name", "Milo"}, {"sell_price", 100}, {"cost_price", 80}}});
  EXPECT_EQ(count("SELECT count(*) FROM price_changes WHERE product_id = ?", {id}), 0);
  imported({{{"name", "Milo"}, {"sell_price", 120}}});
  json log = server.db().queryMaps(
      "SELECT old_sell, new_sell, old_cost, new_cost, reason, user_id FROM price_changes "
      "WHERE product_id = ?",
      {id});
  // Only the selling price changed, yet the entry also holds the cost, with the same 80 as old and
  // new.
  EXPECT_EQ(log, json::array({{{"old_sell", 100},
                               {"new_sell", 120},
                               {"old_cost", 80},
                               {"new_cost", 80},
                               {"reason", "Imported from file"},
                               {"user_id", adminUser.id}}}));
}

TEST_F(Import, SetStockAdjustsMatchedProductsOnlyWhenAsked) {
  // The opening stock of 25 writes the first movement, which is why the counts below start at 1.
  int64_t id = create({{"name", "Milo"}, {"cost_price", 80}, {"stock", 25}});
  // wantMovements is the running total, since the cases share one product. A stock of 40 without
  // set_stock, no stock at all, and 25 on top of 25 add nothing. Going to 40 and then to 0 adds
  // one movement each, so 0 is a figure to set and not a missing one.
  struct Case {
    bool setStock;
    json stock;
    int64_t wantStock;
    size_t wantMovements;
  } cases[] = {
      {false, 40, 25, 1}, {true, nullptr, 25, 1}, {true, 25, 25, 1},
      {true, 40, 40, 2},  {true, 0, 0, 3},
  };
  for (const auto& c : cases) {
    json r = {{"name", "Milo"}, {"cost_price", 90}};
    // A null case leaves the key out of the row altogether, as a file without a stock column
    // would.
    if (!c.stock.is_null()) r["stock"] = c.stock;
    EXPECT_EQ(imported({r}, c.setStock), counts(0, 1, 0));
    EXPECT_EQ(row(id)["stock"], c.wantStock) << c.setStock << " " << c.stock;
    EXPECT_EQ(movements(id).size(), c.wantMovements) << c.setStock << " " << c.stock;
  }
  json m = movements(id);
  // The quantity is the difference, 40 - 25 = 15. The unit cost is 90, the cost given in the same
  // row, and not the 80 the product had before.
  EXPECT_EQ(m[1], json({{"kind", "adjust"},
                        {"qty", 15},
                        {"balance_after", 40},
                        {"unit_cost", 90},
                        {"ref_type", nullptr},
                        {"ref_id", nullptr},
                        {"user_id", adminUser.id},
                        {"note", "Set from imported file"}}));
  // From 40 down to 0.
  EXPECT_EQ(m[2]["qty"], -40);
  // A new product gets its opening stock whatever set_stock says.
  imported({{{"name", "Oats"}, {"stock", 10}}}, false);
  EXPECT_EQ(movements(idOf("Oats")), json::array({{{"kind", "opening"},
                                                   {"qty", 10},
                                                   {"balance_after", 10},
                                                   {"unit_cost", 0},
                                                   {"ref_type", nullptr},
                                                   {"ref_id", nullptr},
                                                   {"user_id", adminUser.id},
                                                   {"note", "Opening stock (import)"}}}));
}

TEST_F(Import, BadRowsAreSkippedWithTheirProblemAndTheRestIsKept) {
  // Holder takes the unit that the index below allows only once, so rows 5 and 6 are refused by
  // the database, one on insert and one on update.
  int64_t holder = create({{"name", "Holder"}, {"unit", "only-one"}});
  int64_t milo = create({{"name", "Milo"}, {"sell_price", 100}});
  // Barcodes are matched before they could collide, so the refusal of a
  // unique value is brought about with a value only one product may have.
  server.db().exec("CREATE UNIQUE INDEX one_only ON products(unit) WHERE unit = 'only-one'");
  json got = imported({
      {{"name", "Oats"}, {"sell_price", 500}},                         // row 2
      {{"name", "X"}, {"sell_price", 5}},                              // row 3: too short
      {{"name", "Gari"}, {"category", "Grains"}, {"sell_price", -5}},  // row 4
      {{"name", "Sugar"}, {"unit", "only-one"}},                       // row 5
      {{"name", "milo"}, {"unit", "only-one"}, {"sell_price", 150}},   // row 6
      {{"name", " "}},                                                 // row 7
      {{"name", "Rice"}, {"cost_price", -1}},                          // row 8
      {{"name", "oats"}, {"sell_price", 550}, {"stock", 3}},           // row 9
  });
  // Six rows are skipped but only four are reported: rows 3 and 7 have no usable name and are
  // passed over silently. Rows 5 and 6 speak of a barcode although the clash is on the unit,
  // because a refused unique value gets that one message.
  EXPECT_EQ(got,
            counts(1, 1, 6,
                   {"Row 4 (Gari): negative price skipped", "Row 5 (Sugar): barcode already used",
                    "Row 6 (milo): barcode already used", "Row 8 (Rice): negative price skipped"}));
  // Holder, Milo and the new Oats.
  EXPECT_EQ(count("SELECT count(*) FROM products"), 3);
  // The later row with the name of an earlier new one updated it; without
  // set_stock its stock stays.
  json oats = row(idOf("Oats"));
  // Row 9 matched the product that row 2 had just made, so a row sees the work of the rows before
  // it.
  EXPECT_EQ(oats["sell_price"], 550);
  EXPECT_EQ(oats["stock"], 0);
  // A refused update changes nothing of its product.
  EXPECT_EQ(row(milo)["sell_price"], 100);
  EXPECT_EQ(row(milo)["unit"], "pc");
  // No trace of the refused price of 150 may stay in the price log either.
  EXPECT_EQ(count("SELECT count(*) FROM price_changes WHERE product_id = ?", {milo}), 0);
  EXPECT_EQ(row(holder)["name"], "Holder");
  // The category is made before the row is refused.
  EXPECT_EQ(count("SELECT count(*) FROM categories WHERE name = 'Grains'"), 1);
}

TEST_F(Import, AnyOtherDatabaseErrorUndoesTheWholeImport) {
  create({{"name", "Milo"}, {"sell_price", 100}});
  // An error raised by a trigger is not a unique clash, so it does not count as the row's own
  // problem and the import cannot skip past it.
  server.db().exec(
      "CREATE TRIGGER no_boom BEFORE INSERT ON products WHEN NEW.name = 'Boom' "
      "BEGIN SELECT RAISE(ABORT, 'boom refused'); END");
  // The failing row comes last, so that a create with opening stock and a price update have
  // already been done and have to be undone.
  Resp r = import({{{"name", "Oats"}, {"stock", 4}},
                   {{"name", "Milo"}, {"sell_price", 120}},
                   {{"name", "Boom"}}});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error(), "Could not complete that: boom refused");
  EXPECT_EQ(count("SELECT count(*) FROM products"), 1);
  EXPECT_EQ(row(idOf("Milo"))["sell_price"], 100);
  // Milo was made without stock, so the only movement there could be is the opening one of Oats,
  // which must be gone.
  EXPECT_EQ(count("SELECT count(*) FROM stock_movements"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM price_changes"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'product.import'"), 0);
}

TEST_F(Import, AuditsTheCountsOnce) {
  // "Y" is too short for a name, which gives the audit entry a skipped row to count.
  imported({{{"name", "Oats"}}, {{"name", "Y"}}}, true);
  json a = server.db().queryMaps(
      "SELECT user_id, entity, entity_id, details FROM audit_log WHERE action = 'product.import'");
  // One entry for the whole import, whatever the number of rows.
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["user_id"], adminUser.id);
  // Both entity columns are null because the entry stands for the whole file and not for one
  // product.
  EXPECT_EQ(a[0]["entity"], nullptr);
  EXPECT_EQ(a[0]["entity_id"], nullptr);
  EXPECT_EQ(json::parse(a[0]["details"].get<std::string>()),
            json({{"created", 1}, {"updated", 0}, {"skipped", 1}, {"set_stock", true}}));
}

TEST_F(Import, RefusesBodiesItCannotReadAndChangesNothing) {
  create({{"name", "Milo"}, {"sell_price", 100}});
  // The first three bodies are readable but hold no rows and get a message of their own. The
  // others have the wrong shape or a value of the wrong type; even one such value refuses the
  // whole request, unlike a figure out of bounds, which costs only its row.
  struct Case {
    std::string body;
    const char* error;  // "" for any "Invalid request: ..."
  } cases[] = {
      {R"({"rows": []})", "The file has no product rows."},
      {R"({})", "The file has no product rows."},
      {R"({"rows": null, "set_stock": true})", "The file has no product rows."},
      {"not json", ""},
      {"[]", ""},
      {R"({"rows": "Milo"})", ""},
      {R"({"rows": [1]})", ""},
      {R"({"rows": [{"name": 5}]})", ""},
      {R"({"rows": [{"name": "Milo", "sell_price": "5"}]})", ""},
      {R"({"rows": [{"name": "Milo", "sell_price": 1.5}]})", ""},
      {R"({"rows": [{"name": "Milo"}], "set_stock": "yes"})", ""},
      // A good row first: nothing of it may stay.
      {R"({"rows": [{"name": "Oats"}, {"name": "Milo", "stock": []}]})", ""},
      {R"({"rows": [{"name": "Oats"}, {"name": "Milo", "row": "7"}]})", ""},
  };
  for (const auto& c : cases) {
    // Sent as raw text because some of these bodies are not valid JSON.
    Resp r = admin.raw("POST", "/api/products/import", c.body, {{"X-Zemora", "1"}});
    EXPECT_EQ(r.status, 400) << c.body;
    // True when the expected message is not empty; otherwise only the start of the answer is
    // fixed, since the rest depends on the fault.
    if (*c.error)
      EXPECT_EQ(r.error(), c.error) << c.body;
    else
      EXPECT_EQ(r.error().rfind("Invalid request: ", 0), 0u) << c.body << ": " << r.text;
  }
  // Only Milo is left, so the good Oats rows placed ahead of a bad one were not kept.
  EXPECT_EQ(count("SELECT count(*) FROM products"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'product.import'"), 0);
}

TEST_F(Import, AStockChangePast64BitsIsThatRowsProblem) {
  int64_t id = create({{"name", "Milo"}, {"sell_price", 100}});
  // Only a database from before the entry bounds could hold such a stock.
  server.db().exec("UPDATE products SET stock = ? WHERE id = ?", {INT64_MIN + 5, id});
  // Setting the stock to 1000 needs a change of 1000 - (INT64_MIN + 5), which is 2^63 + 995 and
  // more than a signed 64-bit number can hold. Oats is there to show that the other rows still go
  // in.
  json got =
      imported({{{"name", "Oats"}}, {{"name", "Milo"}, {"stock", 1000}, {"sell_price", 90}}}, true);
  EXPECT_EQ(got, counts(1, 0, 1, {"Row 3 (Milo): that quantity is too large"}));
  EXPECT_EQ(row(id)["sell_price"], 100) << "nothing of the row stays";
  EXPECT_EQ(count("SELECT count(*) FROM price_changes"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM products"), 2);
  // The product has no movements, so the stock check in TearDown would fail if the figure set
  // above stayed.
  server.db().exec("UPDATE products SET stock = 0 WHERE id = ?", {id});
}

// The product form's rules hold for imported rows too, and a figure past
// its bound is its row's problem: the other rows import.
TEST_F(Import, FieldRulesAndBoundsAreTheRowsProblem) {
  // Rows 2 to 11 each break one rule, and row 12 sits exactly on the largest price, cost and
  // low-stock level accepted. Row 10 holds 2^64 - 1, which no signed 64-bit number can hold. Row
  // 13 is given its length of 12 because a NUL inside would otherwise end the string.
  json bad = json::array({
      {{"name", std::string(121, 'n')}},                                 // row 2
      {{"name", "Oats"}, {"barcode", std::string(101, '1')}},            // row 3
      {{"name", "Gari"}, {"unit", std::string(21, 'u')}},                // row 4
      {{"name", "Rice"}, {"category", std::string(121, 'c')}},           // row 5
      {{"name", "Milo"}, {"sell_price", 10'000'000'000'000}},            // row 6
      {{"name", "Milk"}, {"cost_price", -1'000'000'000'001}},            // row 7
      {{"name", "Soap"}, {"stock", 10'000'000'000}},                     // row 8
      {{"name", "Salt"}, {"reorder_level", -1'000'000'001}},             // row 9
      {{"name", "Tea"}, {"sell_price", json(18446744073709551615ull)}},  // row 10
      {{"name", "Oil"}, {"reorder_level", -1}},                          // row 11
      {{"name", "Good"},                                                 // row 12
       {"sell_price", 1'000'000'000'000},
       {"stock", 1},
       {"cost_price", 1'000'000'000'000},
       {"reorder_level", 1'000'000'000}},
      {{"name", std::string("Mi\0lo\x7f 400g\x01", 12)}},  // row 13: nobody sees these
  });
  json got = imported(bad);
  // A long name is cut and closed with an ellipsis, the bytes E2 80 A6 in UTF-8. The bounds also
  // hold below zero and are tested before the sign: row 9 with -1,000,000,001 is "too large",
  // while row 11 with -1 "cannot be negative".
  EXPECT_EQ(got,
            counts(2, 0, 10,
                   {"Row 2 (nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\xE2\x80\xA6): the product "
                    "name is too long",
                    "Row 3 (Oats): the barcode is too long (at most 100 characters)",
                    "Row 4 (Gari): the unit is too long (at most 20 characters)",
                    "Row 5 (Rice): the category name is too long (at most 120 characters)",
                    "Row 6 (Milo): selling price too large", "Row 7 (Milk): cost price too large",
                    "Row 8 (Soap): stock too large", "Row 9 (Salt): low-stock level too large",
                    "Row 10 (Tea): selling price too large",
                    "Row 11 (Oil): low-stock level cannot be negative"}));
  EXPECT_EQ(count("SELECT count(*) FROM products"), 2);
  // The NUL became a space, the \x7f and the space after it became one space, and the \x01 at the
  // end was trimmed away.
  EXPECT_EQ(count("SELECT count(*) FROM products WHERE name = 'Mi lo 400g'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM categories"), 0) << "a refused row makes nothing";
  json good = row(idOf("Good"));
  EXPECT_EQ(good["sell_price"], 1'000'000'000'000);
  EXPECT_EQ(good["stock"], 1);
  EXPECT_EQ(good["reorder_level"], 1'000'000'000);

  // A product that the import made can be saved from its form as it is.
  json p = product(good["id"])["product"];
  // Sends the stored values back as the form would, the largest allowed figures among them, so
  // both ways in must accept the same range.
  Resp save =
      admin.put("/api/products/" + good["id"].dump(), {{"name", p["name"]},
                                                       {"unit", p["unit"]},
                                                       {"cost_price", p["cost_price"]},
                                                       {"sell_price", p["sell_price"]},
                                                       {"reorder_level", p["reorder_level"]},
                                                       {"active", false}});
  EXPECT_EQ(save.status, 200) << save.text;
}

// A stock worth more than any amount may be, at cost or at the price, is
// the row's problem, for a new product and for one the row updates.
TEST_F(Import, AStockWorthTooMuchIsTheRowsProblem) {
  // Starts with 5 in stock, so that row 3 goes over the limit by its cost alone.
  int64_t sand = create({{"name", "Sand"}, {"sell_price", 1000}, {"stock", 5}});
  // The limit is 1,000,000,000,000. Row 2 is worth twice that, and row 3 five times that at cost.
  // Row 4 comes to 1,000,000,000 x 1001, just over, while rows 5 and 6 come to 1,000,000,000 x
  // 1000, exactly the limit, and are taken.
  json got = imported(
      {
          {{"name", "Gold"}, {"sell_price", 1'000'000'000'000}, {"stock", 2}},   // row 2
          {{"name", "Sand"}, {"cost_price", 1'000'000'000'000}},                 // row 3
          {{"name", "Sand"}, {"stock", 1'000'000'000}, {"sell_price", 1001}},    // row 4
          {{"name", "Sand"}, {"stock", 1'000'000'000}, {"sell_price", 1000}},    // row 5
          {{"name", "Silver"}, {"sell_price", 1000}, {"stock", 1'000'000'000}},  // row 6
      },
      true);
  EXPECT_EQ(got, counts(1, 1, 3,
                        {"Row 2 (Gold): stock worth too much at these prices",
                         "Row 3 (Sand): stock worth too much at these prices",
                         "Row 4 (Sand): stock worth too much at these prices"}));
  // Row 5 was applied although rows 3 and 4 for the same product had been refused, so a refusal
  // does not block later rows.
  EXPECT_EQ(row(sand)["stock"], 1'000'000'000);
  EXPECT_EQ(row(sand)["sell_price"], 1000);
  // Still 0, as nothing of the refused row 3 was kept.
  EXPECT_EQ(row(sand)["cost_price"], 0);
  EXPECT_EQ(count("SELECT count(*) FROM products WHERE name = 'Gold'"), 0);
}

// Barcodes: a code given twice in the file, or one that an active pack
// already has, is a problem of the later row; the earlier row stays as it
// was written.
TEST_F(Import, ABarcodeTwiceInTheFileOrOnAPackIsTheRowsProblem) {
  // The code 600100 belongs to the box and not to Milo itself, whose own barcode stays empty.
  int64_t milo = create(
      {{"name", "Milo"},
       {"sell_price", 100},
       {"packs", {{{"name", "Box"}, {"qty", 12}, {"sell_price", 1100}, {"barcode", "600100"}}}}});
  int64_t malt = create({{"name", "Malt"}, {"barcode", "700"}, {"sell_price", 50}});
  json got = imported({
      {{"name", "Oats"}, {"barcode", "500"}, {"sell_price", 400}},       // row 2
      {{"name", "Gari"}, {"barcode", "500"}, {"sell_price", 900}},       // row 3
      {{"name", "Sugar"}, {"barcode", "600100"}},                        // row 4: the box of Milo
      {{"name", "Milo"}, {"barcode", "600100"}, {"sell_price", 1}},      // row 5: its own pack
      {{"name", "Malt"}, {"barcode", "700"}, {"sell_price", 60}},        // row 6
      {{"name", "Malt drink"}, {"barcode", "700"}, {"sell_price", 70}},  // row 7
      {{"name", "Rice"}, {"barcode", "800"}},                            // row 8
  });
  // Row 5 is refused although the pack is its own product's, as one code cannot stand for both the
  // single item and the box. Row 6 may repeat the code Malt already has. Row 7 would match Malt by
  // that code but is refused because row 6 has used it.
  EXPECT_EQ(got, counts(2, 1, 4,
                        {"Row 3 (Gari): barcode also on row 2",
                         "Row 4 (Sugar): barcode already used by Milo (Box)",
                         "Row 5 (Milo): barcode already used by Milo (Box)",
                         "Row 7 (Malt drink): barcode also on row 6"}));
  // The price from row 2, not the 900 of the refused row 3.
  EXPECT_EQ(row(idOf("Oats"))["sell_price"], 400);
  EXPECT_EQ(count("SELECT count(*) FROM products WHERE name IN ('Gari', 'Sugar')"), 0);
  EXPECT_EQ(row(milo)["sell_price"], 100);
  // The refused row 5 matched Milo by name but did not give it the code of its box.
  EXPECT_EQ(row(milo)["barcode"], nullptr);
  EXPECT_EQ(row(malt)["sell_price"], 60);
  EXPECT_EQ(row(malt)["name"], "Malt");
}

// Problems name the rows as the file numbers them when the client says so.
TEST_F(Import, RowsAreNumberedAsTheClientSays) {
  // The first row says it is 4 and is called that. The second says nothing and gets its position,
  // 3. The third says 1, the place of the heading, so that is ignored and its position, 4, is
  // used; two problems may therefore carry the same number.
  json got = imported({
      {{"name", "Oats"}, {"row", 4}, {"sell_price", -5}},
      {{"name", "Gari"}, {"sell_price", -5}},
      {{"name", "Rice"}, {"row", 1}, {"sell_price", -5}},
  });
  EXPECT_EQ(got["problems"],
            json({"Row 4 (Oats): negative price skipped", "Row 3 (Gari): negative price skipped",
                  "Row 4 (Rice): negative price skipped"}));
}

TEST_F(Import, OnlyAnAdminImportsAndAnOversizedFileIsRefused) {
  // The row itself is good, so the 403 depends only on the cashier's role.
  Resp r = staff.post("/api/products/import", {{"rows", {{{"name", "Oats"}}}}});
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.error(), "Only an admin can do this.");

  // One byte past the import's limit.
  std::string rows = R"({"rows":[{"name":"Oats","unit":")";
  // The closing text is 4 bytes long. The filler is the limit less the start and those 4, plus 1,
  // so the body comes out exactly one byte over.
  rows += std::string(kImportBody - rows.size() - 4 + 1, 'x') + R"("}]})";
  // Guards the sum above: if the start or the closing text is edited without it, the test stops
  // here.
  ASSERT_EQ(rows.size(), kImportBody + 1);
  r = admin.raw("POST", "/api/products/import", rows, {{"X-Zemora", "1"}});
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(r.error(), "The request is too large.");
  // The refused body held a valid product, so an empty table shows that none of it was read in.
  EXPECT_EQ(count("SELECT count(*) FROM products"), 0);

  // A large file that fits is taken whole.
  json big = json::array();
  // Every name is different, so each row makes a product of its own. The first has a price of 0,
  // which is allowed.
  for (int i = 0; i < 5000; ++i)
    big.push_back({{"name", "Product number " + std::to_string(i)}, {"sell_price", i}});
  EXPECT_EQ(imported(big), counts(5000, 0, 0));
  EXPECT_EQ(count("SELECT count(*) FROM products"), 5000);
}

TEST_F(Import, TheTemplateIsWrittenToTheExportsFolder) {
  // The order matters: the cashier's file takes the plain name, and the admin's, made second, gets
  // " (2)" and does not overwrite it.
  for (Client* c : {&staff, &admin}) {
    Resp r = c->raw("POST", "/api/products/template", "", {{"X-Zemora", "1"}});
    ASSERT_EQ(r.status, 200) << r.text;
    std::string folder = exportsDir(server.app().folders);
    std::string name =
        c == &staff ? "product import template.csv" : "product import template (2).csv";
    EXPECT_EQ(r.body, json({{"path", folder + "/" + name}, {"folder", folder}, {"name", name}}));
    // Opened in binary so that the line endings are compared just as they were written.
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // The file starts with the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding, and its lines end in CR LF.
    EXPECT_EQ(s.str(),
              "\xEF\xBB\xBF"
              "Name,Barcode,Category,Unit,Cost price,Selling price,Stock,Low-stock level\r\n"
              "Milo 3 in 1 strip,,Beverages,strip,33.00,38.00,12,3\r\n"
              "Ama oats 500g,,Cereals,pack,11.00,13.00,20,5\r\n");
  }
  // One entry for each of the two calls, so the cashier's export is recorded as well.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'export.csv'"), 2);
}

}  // namespace
}  // namespace zemora::test
