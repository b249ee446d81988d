/*
 * Checks the product list and the till's lean list through HTTP requests to a test server, mostly
 * by comparing two ways of reaching the same data. Tests fill the catalogue through the API and
 * write straight to the database for values the API would alter or refuse. What comes back is
 * compared with hand-written results, with SQLite's own ordering or with the full product list.
 * The till's list arrives as columns, so tillList() turns it back into objects before it can be
 * compared with the full list.
 */
#include <functional>

#include "catalogue/fixture.h"
#include "catalogue/till_feed.h"

namespace zemora::test {
namespace {

using ProductList = CatalogueTest;

// Keeps the order of the response, so comparing the result checks the sorting as well as which
// products were found.
std::vector<std::string> names(const json& list) {
  std::vector<std::string> out;
  for (const json& p : list) out.push_back(p["name"]);
  return out;
}

// Three products for sale and one switched off are enough to make each filter give a different
// answer from the unfiltered list.
TEST_F(ProductList, FiltersJoinWithAnd) {
  int64_t drinks = admin.post("/api/categories", {{"name", "Drinks"}}).body["id"];
  // Stock equal to the reorder level counts as low: 5 against 5 is listed by low=1, while Malta
  // below, with 6 against 5, is not.
  create({{"name", "milo tin"}, {"category_id", drinks}, {"stock", 5}, {"reorder_level", 5}});
  create({{"name", "Malta"},
          {"category_id", drinks},
          {"stock", 6},
          {"reorder_level", 5},
          {"barcode", "600"}});
  // Has no category, so the category filter must drop it. The barcode 900 belongs to its pack, yet
  // a search for it must return the product.
  create({{"name", "Bread"},
          {"stock", 1},
          {"reorder_level", 2},
          {"packs", {{{"name", "Loaf pack"}, {"qty", 4}, {"barcode", "900"}}}}});
  int64_t old = create({{"name", "Ale 50%_off"}});
  // Switched off by a second request, so it shows only under status=all or status=inactive.
  admin.put("/api/products/" + std::to_string(old), {{"name", "Ale 50%_off"}, {"active", false}});
  std::string cat = std::to_string(drinks);

  // Values that are not understood leave their filter off instead of failing: status=bogus lists
  // what is for sale, category_id=abc and low=true filter nothing, and a limit of 0, -3 or "two"
  // gives the whole list.
  struct Case {
    // Sent as it stands, so special characters are already percent-encoded. "%20%20al%20" is "al"
    // with spaces around it, which are trimmed, and it finds Malta. Names match on a part, but a
    // barcode must match whole: 600 finds Malta and 60 finds nothing.
    std::string query;
    // Names in the exact order expected. The limit counts after filtering and sorting: limit=1
    // within the category gives Malta, although Bread comes first in the whole list.
    std::vector<std::string> want;
  } cases[] = {
      {"", {"Bread", "Malta", "milo tin"}},
      {"?status=all", {"Ale 50%_off", "Bread", "Malta", "milo tin"}},
      {"?status=inactive", {"Ale 50%_off"}},
      {"?status=bogus", {"Bread", "Malta", "milo tin"}},
      {"?category_id=" + cat, {"Malta", "milo tin"}},
      {"?category_id=abc", {"Bread", "Malta", "milo tin"}},
      {"?low=1", {"Bread", "milo tin"}},
      {"?low=true", {"Bread", "Malta", "milo tin"}},
      {"?low=1&category_id=" + cat, {"milo tin"}},
      {"?q=MIL", {"milo tin"}},
      {"?q=%20%20al%20", {"Malta"}},
      {"?q=600", {"Malta"}},
      {"?q=60", {}},
      {"?q=900", {"Bread"}},
      {"?q=M_l", {"Malta", "milo tin"}},
      // "%" and "_" in the text act as wildcards.
      {"?q=%25&status=all", {"Ale 50%_off", "Bread", "Malta", "milo tin"}},
      {"?q=a&status=all&low=1", {"Ale 50%_off", "Bread"}},
      // The first rows in name order, for a screen to show while the rest comes.
      {"?limit=2", {"Bread", "Malta"}},
      {"?limit=1&status=all", {"Ale 50%_off"}},
      {"?limit=1&category_id=" + cat, {"Malta"}},
      {"?limit=99999", {"Bread", "Malta", "milo tin"}},
      {"?limit=0", {"Bread", "Malta", "milo tin"}},
      {"?limit=-3", {"Bread", "Malta", "milo tin"}},
      {"?limit=two", {"Bread", "Malta", "milo tin"}},
  };
  // The query is printed on failure because the cases share one assertion, and a failed case does
  // not stop the later ones.
  for (const auto& c : cases)
    EXPECT_EQ(names(staff.get("/api/products" + c.query).body), c.want) << c.query;
}

TEST_F(ProductList, ASwitchedOffPackBarcodeFindsNothing) {
  int64_t id =
      create({{"name", "Bread"}, {"packs", {{{"name", "Pack"}, {"qty", 4}, {"barcode", "900"}}}}});
  // The packs sent replace the earlier ones, so an empty array leaves Bread without an active
  // pack.
  admin.put("/api/products/" + std::to_string(id), {{"name", "Bread"}, {"packs", json::array()}});
  EXPECT_EQ(staff.get("/api/products?q=900").body, json::array());
}

TEST_F(ProductList, EveryProductCarriesItsActivePacksLargestFirst) {
  // Sent as 6, 24, 12 so that neither the order of entry nor its reverse passes for largest first.
  int64_t a = create({{"name", "Biscuit"},
                      {"packs",
                       {{{"name", "Half"}, {"qty", 6}, {"sell_price", 300}},
                        {{"name", "Carton"}, {"qty", 24}, {"sell_price", 1100}, {"barcode", "5"}},
                        {{"name", "Dozen"}, {"qty", 12}, {"sell_price", 580}}}}});
  create({{"name", "Candle"}});
  json list = admin.get("/api/products").body;
  // The checks below index into the list, so a wrong size has to end the test here.
  ASSERT_EQ(list.size(), 2u);
  json packs = list[0]["packs"];
  ASSERT_EQ(packs.size(), 3u);
  // The pack's id is copied from the answer because it is not known beforehand. Comparing whole
  // objects also catches an extra field.
  EXPECT_EQ(packs[0], json({{"id", packs[0]["id"]},
                            {"name", "Carton"},
                            {"qty", 24},
                            {"sell_price", 1100},
                            {"barcode", "5"}}));
  EXPECT_EQ(packs[1]["name"], "Dozen");
  EXPECT_EQ(packs[2]["name"], "Half");
  // A pack without a barcode carries an empty text, not null.
  EXPECT_EQ(packs[2]["barcode"], "");
  EXPECT_EQ(list[1]["packs"], json::array());
  EXPECT_EQ(list[0]["id"], a);

  // The keys come out in alphabetical order, and the comparison fails if a field is added as well
  // as if one is lost.
  std::vector<std::string> keys;
  for (auto& [k, v] : list[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"active", "barcode", "category", "category_id",
                                            "cost_price", "id", "name", "packs", "reorder_level",
                                            "sell_price", "stock", "unit", "updated_at"}));
}

// The list is written by hand; it must read exactly as writeJSON would write
// the same values, awkward texts included.
TEST_F(ProductList, TheTextIsWhatTheJsonWriterWouldWrite) {
  // Covers a quote, a backslash and multi-byte UTF-8 in several fields. The pack name is split
  // into two literals because the "c" after \xAC is a hex digit and would otherwise be read as
  // part of the escape.
  int64_t id = create({{"name", "Quote \" and \\ slash"},
                       {"unit", "sachet"},
                       {"category_name", "Caf\xC3\xA9"},
                       {"packs",
                        {{{"name",
                           "P\xE2\x82\xAC"
                           "ck"},
                          {"qty", 3}}}}});
  create({{"name", "Plain"}});
  // Texts that cannot arrive through the API but may be in an old file.
  server.db().exec("UPDATE products SET barcode = ? WHERE id = ?",
                   {std::string("a\x01\tb\x7f\xff\xC3"), id});
  // Puts a number where the list writes a text.
  server.db().exec("UPDATE products SET unit = 2.5 WHERE name = 'Plain'");
  for (Client* c : {&admin, &staff}) {
    Resp r = c->get("/api/products");
    ASSERT_EQ(r.status, 200);
    // The barcode set above holds control characters, an 0xFF byte and a lone 0xC3, neither of
    // which is valid UTF-8. The answer parses only if the list has written something valid in
    // their place.
    ASSERT_TRUE(r.body.is_array()) << r.text;
    // Parsing the answer and writing it again must give the same bytes, so spacing, key order and
    // escapes all count, as does the closing newline.
    EXPECT_EQ(r.text, r.body.dump() + "\n");
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.header("Cache-Control"), "no-store");
  }
  // No match must give an empty array, not null.
  EXPECT_EQ(admin.get("/api/products?q=nothing").text, "[]\n");
}

TEST_F(ProductList, OrderIsByNameWithoutRegardToCase) {
  // Plain byte order would put "Banana split" before "banana", since capitals sort before small
  // letters.
  for (const char* n : {"banana", "Apple", "cherry", "Banana split"}) create({{"name", n}});
  EXPECT_EQ(names(staff.get("/api/products").body),
            (std::vector<std::string>{"Apple", "banana", "Banana split", "cherry"}));
}

// Both lists put the rows in order themselves; it must be exactly SQLite's
// "ORDER BY name COLLATE NOCASE, id", awkward names included.
TEST_F(ProductList, BothListsFollowSqlitesOrderByNameThenId) {
  // NOCASE folds only the ASCII letters, and folds them to lower case. "_" is 0x5F, below "a" at
  // 0x61 but above "Z" at 0x5A, so folding to upper case would put "_under" after "zeta" instead
  // of before "apple". The two accented names stay different, and names that are equal once folded
  // fall back to id. The names with a zero byte give their length because a plain literal would
  // end at that byte.
  const std::string names[] = {"banana",
                               "Apple",
                               "apple",
                               "APPLE",
                               "apple 2",
                               "apple2",
                               "Apple_",
                               "apple[",
                               "apple@",
                               "\xC3\x84pfel",
                               "\xC3\xA4pfel",
                               "zeta",
                               "Zeta",
                               "_under",
                               "10 nails",
                               "9 nails",
                               "",
                               std::string("nul\0b", 5),
                               std::string("nul\0a", 5),
                               std::string("nul", 3),
                               "banana"};
  int n = 0;
  for (const std::string& name : names) {
    int64_t id = create({{"name", "Placeholder " + std::to_string(n++)}});
    // Straight into the file: the API would tidy some of these names.
    server.db().exec("UPDATE products SET name = ? WHERE id = ?", {name, id});
  }
  // SQLite supplies the expected order, so the test needs no hand-sorted list.
  std::vector<int64_t> want;
  server.db().each("SELECT id FROM products WHERE active = 1 ORDER BY name COLLATE NOCASE, id", {},
                   [&](const Row& r) { want.push_back(r.integer(0)); });
  // Makes sure that the rows were really read, so that the comparisons below cannot pass on a
  // short list.
  ASSERT_EQ(want.size(), std::size(names));
  auto ids = [](const json& list) {
    std::vector<int64_t> out;
    for (const json& p : list)
      out.push_back(p.is_array() ? p[0].get<int64_t>() : p["id"].get<int64_t>());
    return out;
  };
  EXPECT_EQ(ids(admin.get("/api/products").body), want);
  // Nothing here is switched off, so status=all must give the same ids. The till's list keeps its
  // ids in one column, which is read directly.
  EXPECT_EQ(ids(staff.get("/api/products?status=all").body), want);
  EXPECT_EQ(staff.get("/api/till/products").body["products"]["id"].get<std::vector<int64_t>>(),
            want);
  // The first rows alone are the whole list's first rows, texts and all.
  json full = admin.get("/api/products").body;
  EXPECT_EQ(admin.get("/api/products?limit=7").body,
            json(std::vector<json>(full.begin(), full.begin() + 7)));
}

// The first rows carry their own packs, and only theirs, as the whole list
// has them, with or without a category filter.
TEST_F(ProductList, TheFirstRowsCarryTheirPacksAsTheWholeListDoes) {
  int64_t drinks = admin.post("/api/categories", {{"name", "Drinks"}}).body["id"];
  auto pack = [](const char* name, int qty) {
    return json{{"name", name}, {"qty", qty}, {"sell_price", 100 * qty}};
  };
  create({{"name", "Ale"}, {"category_id", drinks}, {"packs", {pack("Crate", 24)}}});
  // In no category, so the filtered list is Ale, Cola, Dates. Its Crate is switched off below and
  // must not appear, though Ale's pack of the same name must.
  int64_t bread = create({{"name", "Bread"}, {"packs", {pack("Loaf pack", 4), pack("Crate", 12)}}});
  // Has no packs but sits between products that do, so packs given to the wrong row would show.
  create({{"name", "Cola"}, {"category_id", drinks}});
  create({{"name", "Dates"}, {"category_id", drinks}, {"packs", {pack("Box", 6)}}});
  server.db().exec("UPDATE product_packs SET active = 0 WHERE product_id = ? AND name = 'Crate'",
                   {bread});
  for (const std::string& filter : {std::string(), "category_id=" + std::to_string(drinks)}) {
    json full = admin.get("/api/products?" + filter).body;
    // 10 is more than the list holds with or without the filter; std::min below keeps the end of
    // the range inside it.
    for (size_t limit : {1u, 2u, 3u, 10u}) {
      json want(std::vector<json>(full.begin(), full.begin() + std::min(limit, full.size())));
      EXPECT_EQ(admin.get("/api/products?" + filter + "&limit=" + std::to_string(limit)).body, want)
          << filter << " limit " << limit;
    }
  }
}

}  // namespace
}  // namespace zemora::test

namespace zemora::test {
namespace {

// The till's lean list read back as objects, keyed as the full list is:
// one array per field, each product's packs following one another, the
// repeated texts named by their place in their own lists.
json tillList(Client& c) {
  json feed = c.get("/api/till/products").body;
  // Turns a place in one of the text lists into the text itself. Null stays null, and at() throws
  // if the place is beyond the list.
  auto textAt = [&](const char* list, const json& place) {
    return place.is_null() ? json() : feed[list].at(place.get<size_t>());
  };
  const json& products = feed["products"];
  const json& packs = feed["packs"];
  size_t count = feed["count"].get<size_t>();
  json out = json::array();
  // Runs on across products and is never reset, because the pack columns do not say whose a pack
  // is. With pack counts 2, 0, 1 the first product owns places 0 and 1 and the third owns place 2.
  size_t nextPack = 0;
  for (size_t i = 0; i < count; ++i) {
    json p;
    for (const auto& [field, column] : products.items()) {
      // A column of another length would pair values with the wrong product.
      EXPECT_EQ(column.size(), count) << field;
      p[field] = column.at(i);
    }
    p["category"] = textAt("categories", p["category"]);
    p["unit"] = textAt("units", p["unit"]);
    json own = json::array();
    // In the feed "packs" is a number, the count of packs for this product; the array built here
    // replaces it in p.
    for (int k = 0; k < products["packs"].at(i).get<int>(); ++k, ++nextPack) {
      json pack;
      for (const auto& [field, column] : packs.items()) pack[field] = column.at(nextPack);
      pack["name"] = textAt("pack_names", pack["name"]);
      own.push_back(pack);
    }
    p["packs"] = own;
    out.push_back(p);
  }
  // The counts must use up the pack columns exactly, with no pack left over.
  for (const auto& [field, column] : packs.items()) EXPECT_EQ(column.size(), nextPack) << field;
  return out;
}

TEST_F(ProductList, TheTillListHoldsWhatTheFullListSaysForSale) {
  int64_t drinks = admin.post("/api/categories", {{"name", "Drinks"}}).body["id"];
  create({{"name", "milo tin"}, {"category_id", drinks}, {"stock", 5}, {"reorder_level", 3}});
  create({{"name", "Malta \"Guinness\""},
          {"category_id", drinks},
          {"barcode", "600"},
          {"sell_price", 1250}});
  create({{"name", "Bread"},
          {"unit", "loaf"},
          {"packs",
           {{{"name", "Loaf pack"}, {"qty", 4}, {"barcode", "900"}, {"sell_price", 520}},
            {{"name", "Crate"}, {"qty", 12}, {"sell_price", 1500}}}}});
  int64_t old = create({{"name", "Ale"}});
  admin.put("/api/products/" + std::to_string(old), {{"name", "Ale"}, {"active", false}});

  json full = admin.get("/api/products").body;
  // The full list's fields without active, category_id, cost_price and updated_at. Packs are taken
  // whole, so the till must have each of their fields too.
  const char* kept[] = {"id",         "name",  "barcode",       "category", "unit",
                        "sell_price", "stock", "reorder_level", "packs"};
  json want = json::array();
  for (const json& p : full) {
    json w;
    for (const char* k : kept) w[k] = p[k];
    want.push_back(w);
  }
  EXPECT_EQ(tillList(staff), want);
  EXPECT_EQ(tillList(admin), want);
  // Without this, two empty lists would compare equal and pass; the switched-off Ale is the one
  // left out.
  EXPECT_EQ(want.size(), 3u);
}

// Made ready at start-up, the list is what the first till then gets, without
// writing it again; before the data is open there is nothing to make.
TEST_F(ProductList, TheTillListMadeReadyIsTheOneTheFirstTillGets) {
  create({{"name", "Milo"}, {"barcode", "600100"}});
  create({{"name", "Bread"}, {"packs", {{{"name", "Crate"}, {"qty", 12}}}}});
  App& app = server.app();
  // Taken anew at each call, since a kept list is looked up by the stamp of the database as it is
  // now.
  auto stamp = [&] { return TillFeedCache::stampOf(*app.ctx.db); };
  EXPECT_EQ(app.tillFeed.find(stamp()), nullptr);
  // Comes after the products are created and with no write before the request, so the stamp still
  // matches when the till asks.
  prepareTillList(app.ctx, app.tillFeed);
  auto kept = app.tillFeed.find(stamp());
  ASSERT_NE(kept, nullptr);
  Resp first = staff.get("/api/till/products");
  EXPECT_EQ(first.text, *kept);
  EXPECT_EQ(app.tillFeed.find(stamp()), kept);  // taken as it was, not written anew

  Context closed;
  TillFeedCache none;
  prepareTillList(closed, none);
  EXPECT_EQ(none.find({}), nullptr);
}

// The till's list is kept between requests: every change to what it shows
// is in the very next answer.
TEST_F(ProductList, TheTillListFollowsEveryChangeAtOnce) {
  int64_t drinks = admin.post("/api/categories", {{"name", "Drinks"}}).body["id"];
  int64_t milo = create({{"name", "Milo"}, {"category_id", drinks}, {"stock", 5}});
  int64_t bread = create({{"name", "Bread"}, {"packs", {{{"name", "Crate"}, {"qty", 12}}}}});
  std::string m = "/api/products/" + std::to_string(milo);
  std::string b = "/api/products/" + std::to_string(bread);
  // Reads the full list afresh at each call and cuts it down to the till's fields, so it always
  // gives the state after the latest step.
  auto projected = [&] {
    json want = json::array();
    for (const json& p : admin.get("/api/products").body) {
      json w;
      for (const char* k : {"id", "name", "barcode", "category", "unit", "sell_price", "stock",
                            "reorder_level", "packs"})
        w[k] = p[k];
      want.push_back(w);
    }
    return want;
  };
  std::string cat = "/api/categories/" + std::to_string(drinks);
  struct Step {
    const char* what;
    // Run later, in the order written, on the state the earlier steps left behind.
    std::function<Resp()> change;
  } steps[] = {
      {"price",
       [&] {
         return admin.put(m, {{"name", "Milo"}, {"sell_price", 990}});
       }},
      {"renamed",
       [&] {
         // Sends the category again because the later steps rename and delete it. Milo is the only
         // product put in it, so without Milo there those steps would not show in the list.
         return admin.put(m, {{"name", "Milo tin"}, {"category_id", drinks}});
       }},
      {"stock",
       [&] {
         return admin.post("/api/stock/adjust",
                           {{"product_id", milo}, {"qty", 3}, {"reason", "found"}});
       }},
      {"pack added",
       [&] {
         // Crate is sent again beside the new pack because the packs sent replace the earlier
         // ones.
         return admin.put(b, {{"name", "Bread"},
                              {"packs",
                               {{{"name", "Crate"}, {"qty", 12}},
                                {{"name", "Pair"}, {"qty", 2}, {"barcode", "77"}}}}});
       }},
      {"category renamed",
       [&] {
         return admin.put(cat, {{"name", "Cold drinks"}});
       }},
      {"category deleted", [&] { return admin.del(cat); }},
      {"switched off",
       [&] {
         return admin.put(b, {{"name", "Bread"}, {"active", false}});
       }},
      {"added",
       [&] {
         return admin.post("/api/products", {{"name", "Ale"}});
       }},
  };
  json before = tillList(staff);
  EXPECT_EQ(tillList(staff), before);  // the kept answer
  for (auto& s : steps) {
    Resp r = s.change();
    // A refused change would leave the list as it was, so the test stops here and shows the
    // server's answer.
    ASSERT_EQ(r.status, 200) << s.what << ": " << r.text;
    json now = tillList(staff);
    // Shows that the step really changed something the till sees; the next check alone would also
    // pass for a step without effect.
    EXPECT_NE(now, before) << s.what;
    EXPECT_EQ(now, projected()) << s.what;
    // The next step is measured against this state, not against the start.
    before = now;
  }
}

}  // namespace
}  // namespace zemora::test
