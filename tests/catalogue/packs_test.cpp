/*
 * Exercises the pack list that travels inside a product's create and update requests. Requests go
 * through the signed-in admin client, and the outcome is read back from the product detail, from
 * packsFor, or by counting rows and audit entries in the server's database. Packs are matched to
 * stored rows by id, so several tests save once, fetch the id and send it in the next save. The
 * refusal tests also check that a rejected list leaves no rows or changes behind.
 */
#include "catalogue/packs.h"
#include "catalogue/fixture.h"

namespace zemora::test {
namespace {

using Packs = CatalogueTest;

// Builds one pack as the request carries it. An id of 0 means a new pack, any other id names a
// stored row. An empty barcode never clashes: Box and Half are later saved together with none.
json pk(const std::string& name, int64_t qty, int64_t price = 0, const std::string& barcode = "",
        int64_t id = 0) {
  return {{"id", id}, {"name", name}, {"qty", qty}, {"sell_price", price}, {"barcode", barcode}};
}

// Packs are checked one after another, and for each the name comes before the size. In the list
// with Box at 1 piece and a nameless second pack, the answer is about Box, so the second pack's
// fault stays unreported.
TEST_F(Packs, AListIsCheckedInOrderFirstFaultWins) {
  struct Case {
    json packs;
    // The full text is compared, so it also pins which name is quoted: "  BOX " clashes with "Box"
    // and is reported trimmed but in its own capitals.
    const char* error;
  } cases[] = {
      {{pk("   ", 2)}, "Give every pack a name, for example Pack or Half pack."},
      {{pk(std::string(41, 'x'), 2)},
       "The pack name \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" is too long."},
      {{pk("Box", 1)}, "Box: a pack holds at least 2 pieces."},
      {{pk("Box", 100001)}, "Box: a pack holds at least 2 pieces."},
      {{pk("Box", 6, -1)}, "Prices cannot be negative."},
      {{pk("Box", 6), pk("  BOX ", 12)}, "There are two packs called \"BOX\"."},
      {{pk("Box", 1), pk("", 6)}, "Box: a pack holds at least 2 pieces."},
      {{pk("Crate", 6), pk("Pack", 6, 0, "", 999)},
       "One of the packs does not belong to this product."},
      {json::object(), "Invalid request: \"packs\" must be a list"},
  };
  for (const auto& c : cases) {
    // Each case reuses the name Milo. That works only while a refused create stores nothing, as a
    // leftover active Milo would turn the next answer into a 409.
    Resp r = admin.post("/api/products", {{"name", "Milo"}, {"packs", c.packs}});
    EXPECT_EQ(r.status, 400) << c.packs;
    EXPECT_EQ(r.error(), c.error) << c.packs;
  }
  EXPECT_EQ(count("SELECT count(*) FROM products"), 0);

  // 40 code points of two bytes each are within the limit; 100000 pieces too.
  std::string accented;
  // The name comes to 80 bytes, so a limit of 40 counted in bytes would refuse it. The size of
  // 100000 is the upper edge too, one below the refused 100001.
  for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";
  EXPECT_GT(create({{"name", "Milo"}, {"packs", {pk(accented, 100000)}}}), 0);
}

// A list in an update is the complete new state: stored packs missing from it are switched off,
// not deleted. The rows and their ids survive, which is what lets a pack come back later.
TEST_F(Packs, SavingTheListSwitchesOffWhatWasLeftOut) {
  int64_t id = create({{"name", "Milo"}, {"packs", {pk("Box", 12, 1000), pk("Half", 6, 520)}}});
  std::string path = "/api/products/" + std::to_string(id);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'product.pack_add'"), 2);

  // Leaving "packs" out changes nothing.
  ASSERT_EQ(admin.put(path, {{"name", "Milo"}}).status, 200);
  EXPECT_EQ(product(id)["product"]["packs"].size(), 2u);

  // An empty list differs from a missing one: it switches both packs off. The detail then shows
  // none, while the table still holds two inactive rows.
  ASSERT_EQ(admin.put(path, {{"name", "Milo"}, {"packs", json::array()}}).status, 200);
  EXPECT_EQ(product(id)["product"]["packs"], json::array());
  EXPECT_EQ(count("SELECT count(*) FROM product_packs WHERE active = 0"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'product.pack_off'"), 2);
  // Two entries match, so ordering by id makes the first one, Box, the row that is read.
  EXPECT_EQ(json::parse(*server.db().queryText(
                "SELECT details FROM audit_log WHERE action = 'product.pack_off' ORDER BY id")),
            json({{"name", "Milo"}, {"pack", "Box"}}));

  // The id of a switched-off pack switches it on again, with the new figures.
  std::vector<Pack> all = packsFor(server.db(), id);
  // Unlike the product detail, packsFor also returns inactive packs. The size is asserted first
  // because the lines below index into the result.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Name, "Box");
  EXPECT_FALSE(all[0].Active);
  ASSERT_EQ(admin.put(path, {{"name", "Milo"}, {"packs", {pk("Carton", 12, 1100, "", all[0].ID)}}})
                .status,
            200);
  // Half was not in the list and stays off, so Carton, on Box's old row, is the only pack shown.
  json packs = product(id)["product"]["packs"];
  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(packs[0]["id"], all[0].ID);
  EXPECT_EQ(packs[0]["name"], "Carton");
  EXPECT_EQ(packs[0]["sell_price"], 1100);
  // Switching the other one off again is not audited twice.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'product.pack_off'"), 2);
}

// The first save changes name, size and barcode but keeps the price at 1000, so no price entry
// appears. The second moves only the price, from 1000 to 1900, and the entry quotes the name the
// pack has by then.
TEST_F(Packs, OnlyAPriceChangeOfAPackIsAudited) {
  int64_t id = create({{"name", "Milo"}, {"packs", {pk("Box", 12, 1000)}}});
  std::string path = "/api/products/" + std::to_string(id);
  int64_t box = packsFor(server.db(), id)[0].ID;
  ASSERT_EQ(
      admin.put(path, {{"name", "Milo"}, {"packs", {pk("Big box", 24, 1000, "77", box)}}}).status,
      200);
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'product.pack_price'"), 0);
  ASSERT_EQ(
      admin.put(path, {{"name", "Milo"}, {"packs", {pk("Big box", 24, 1900, "77", box)}}}).status,
      200);
  EXPECT_EQ(json::parse(*server.db().queryText(
                "SELECT details FROM audit_log WHERE action = 'product.pack_price'")),
            json({{"name", "Milo"}, {"pack", "Big box"}, {"old", 1000}, {"new", 1900}}));
  // Both saves carried the pack's id, so the stored row was changed in place and no second one was
  // added.
  EXPECT_EQ(count("SELECT count(*) FROM product_packs"), 1);
}

// The id is real but belongs to Milo. Sent with Tea, it gets the same answer as the id 999 that
// matches no pack, and the pack stays with Milo.
TEST_F(Packs, APackOfAnotherProductIsRefused) {
  int64_t a = create({{"name", "Milo"}, {"packs", {pk("Box", 12)}}});
  int64_t b = create({{"name", "Tea"}});
  int64_t box = packsFor(server.db(), a)[0].ID;
  Resp r = admin.put("/api/products/" + std::to_string(b),
                     {{"name", "Tea"}, {"packs", {pk("Box", 12, 0, "", box)}}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "One of the packs does not belong to this product.");
  EXPECT_EQ(packsFor(server.db(), a)[0].ProductID, a);
}

// The three cases clash with the product's own barcode, with a pack of another product, and with
// an earlier pack in the same list. The last one also shows that " 333 " is trimmed before it is
// compared.
TEST_F(Packs, PackBarcodesShareOneSpaceWithProducts) {
  int64_t milo = create({{"name", "Milo"}, {"barcode", "111"}});
  create({{"name", "Tea"}, {"packs", {pk("Box", 10, 0, "222")}}});
  std::string path = "/api/products/" + std::to_string(milo);
  struct Case {
    json packs;
    const char* error;
  } cases[] = {
      {{pk("Box", 10, 0, "111")}, "The barcode 111 is already used by Milo."},
      {{pk("Box", 10, 0, "222")}, "The barcode 222 is already used by Tea (Box)."},
      {{pk("Box", 10, 0, "333"), pk("Crate", 20, 0, " 333 ")},
       "The barcode 333 is already used by Milo (Box)."},
  };
  for (const auto& c : cases) {
    Resp r = admin.put(path, {{"name", "Milo"}, {"barcode", "111"}, {"packs", c.packs}});
    EXPECT_EQ(r.status, 409) << c.packs;
    EXPECT_EQ(r.error(), c.error) << c.packs;
  }
  // The one row is Tea's Box. In the third case Milo's Box had no fault itself, yet it is gone
  // along with the refused Crate.
  EXPECT_EQ(count("SELECT count(*) FROM product_packs"), 1);
  // A pack keeps its own barcode when saved again.
  int64_t id = create({{"name", "Soap"}, {"packs", {pk("Box", 10, 0, "444")}}});
  int64_t box = packsFor(server.db(), id)[0].ID;
  EXPECT_EQ(admin
                .put("/api/products/" + std::to_string(id),
                     {{"name", "Soap"}, {"packs", {pk("Box", 10, 0, "444", box)}}})
                .status,
            200);
}

}  // namespace
}  // namespace zemora::test

namespace zemora::test {
namespace {

// Switched-off packs are not looked at, but the database still keeps their
// barcodes unique: the general error answers, and nothing is saved.
TEST_F(Packs, ABarcodeHeldOnlyByASwitchedOffPackIsRefusedByTheDatabase) {
  int64_t id = create({{"name", "Milo"}, {"packs", {pk("Box", 10, 0, "555")}}});
  std::string path = "/api/products/" + std::to_string(id);
  ASSERT_EQ(admin.put(path, {{"name", "Milo"}, {"packs", json::array()}}).status, 200);
  // The rename and the new pack share one request, so the name still being Milo afterwards shows
  // that the failed pack undid the rename as well.
  Resp r = admin.put(path, {{"name", "Milo 2"}, {"packs", {pk("Crate", 20, 0, "555")}}});
  EXPECT_EQ(r.status, 500);
  // rfind with position 0 can match only at the very start, so this tests the fixed beginning of
  // the message and leaves the rest open.
  EXPECT_EQ(r.error().rfind("Could not complete that: ", 0), 0u) << r.error();
  EXPECT_EQ(product(id)["product"]["name"], "Milo");
  EXPECT_EQ(count("SELECT count(*) FROM product_packs"), 1);
}

}  // namespace
}  // namespace zemora::test
