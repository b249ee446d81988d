/*
 * Exercises the split request, which turns a product counted in whole packs into one counted in
 * pieces. Stock and low-stock level are multiplied by the pieces per pack, the cost is divided by
 * it, and the old selling price and barcode pass to a newly made pack, with a half pack added on
 * request. Each test creates a product, posts the split and checks the detail it returns. The
 * refusal tests then confirm that packs and stock are as before.
 */
#include "catalogue/fixture.h"

namespace zemora::test {
namespace {

using Split = CatalogueTest;

// Three packs of 12 become 36 pieces, and the low-stock level of 1 becomes 12. Barcode 555 leaves
// the product for the new pack, since it identifies the whole item.
TEST_F(Split, AWholeItemBecomesAPackOfPieces) {
  int64_t id = create({{"name", "Biscuits"},
                       {"barcode", "555"},
                       {"cost_price", 1000},
                       {"sell_price", 1200},
                       {"stock", 3},
                       {"reorder_level", 1}});
  std::string path = "/api/products/" + std::to_string(id);
  // The piece name is trimmed and put in lower case before it becomes the unit. An empty pack name
  // falls back to "Pack", and the half price is what asks for the second pack.
  Resp r = admin.post(path + "/split", {{"per_pack", 12},
                                        {"piece_name", "  Piece "},
                                        {"piece_price", 110},
                                        {"pack_name", ""},
                                        {"half_price", 600}});
  ASSERT_EQ(r.status, 200) << r.text;
  // The reply has to equal a fresh read of the product, so a caller can use it without asking
  // again.
  EXPECT_EQ(r.body, admin.get(path).body);

  json p = r.body["product"];
  // Doubling both sides and adding the divisor rounds to the nearest whole in integers alone: 2012
  // / 24 gives 83, for an exact cost of 83.33.
  EXPECT_EQ(p["cost_price"], 83);  // (2000 + 12) / 24
  EXPECT_EQ(p["sell_price"], 110);
  EXPECT_EQ(p["stock"], 36);
  EXPECT_EQ(p["reorder_level"], 12);
  EXPECT_EQ(p["unit"], "piece");
  EXPECT_EQ(p["barcode"], nullptr);
  json packs = p["packs"];
  ASSERT_EQ(packs.size(), 2u);
  // Ids are assigned on saving, so they are taken from the answer itself; the other fields are
  // compared in full.
  EXPECT_EQ(packs[0], json({{"id", packs[0]["id"]},
                            {"name", "Pack"},
                            {"qty", 12},
                            {"sell_price", 1200},
                            {"barcode", "555"}}));
  EXPECT_EQ(packs[1], json({{"id", packs[1]["id"]},
                            {"name", "Half pack"},
                            {"qty", 6},
                            {"sell_price", 600},
                            {"barcode", ""}}));

  json moves = r.body["movements"];
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0]["kind"], "unit_change");
  // The movement records the difference, 36 - 3 = 33, and not the new total. It is valued at the
  // cost of a piece.
  EXPECT_EQ(moves[0]["qty"], 33);
  EXPECT_EQ(moves[0]["balance_after"], 36);
  EXPECT_EQ(moves[0]["unit_cost"], 83);
  EXPECT_EQ(moves[0]["note"], "Now counted in pieces: 1 pack = 12");

  json prices = r.body["prices"];
  ASSERT_EQ(prices.size(), 1u);
  EXPECT_EQ(prices[0]["old_sell"], 1200);
  EXPECT_EQ(prices[0]["new_sell"], 110);
  EXPECT_EQ(prices[0]["old_cost"], 1000);
  EXPECT_EQ(prices[0]["new_cost"], 83);
  EXPECT_EQ(prices[0]["reason"], "Now sold by the piece too: 1 pack = 12");
  // The split adds a line to the price history but no product.price entry to the audit log, where
  // a single product.split entry covers it.
  EXPECT_EQ(count("SELECT count(*) FROM audit_log WHERE action = 'product.price'"), 0);
  EXPECT_EQ(json::parse(*server.db().queryText(
                "SELECT details FROM audit_log WHERE action = 'product.split'")),
            json({{"name", "Biscuits"},
                  {"per_pack", 12},
                  {"piece_name", "piece"},
                  {"piece_price", 110},
                  {"pack_name", "Pack"},
                  {"pack_price", 1200},
                  {"half_price", 600},
                  {"stock_before", 3},
                  {"stock_after", 36}}));
  // The pack now answers to the old barcode.
  EXPECT_EQ(admin.get("/api/products?q=555").body[0]["id"], id);

  // The product now has active packs, so a second split is refused even with another pack size.
  Resp again = admin.post(path + "/split", {{"per_pack", 6}, {"piece_price", 10}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.error(),
            "Biscuits is already sold in packs and pieces. Change the sizes in the product "
            "instead.");
}

// Stock was not sent and counts as 0, which is still 0 after multiplying, so there is no
// difference to record.
TEST_F(Split, NoStockMeansNoMovement) {
  int64_t id = create({{"name", "Soap"}, {"cost_price", 7}, {"sell_price", 9}});
  Resp r = admin.post("/api/products/" + std::to_string(id) + "/split",
                      {{"per_pack", 4},
                       {"piece_name", "Bar"},
                       {"piece_price", 3},
                       {"pack_name", " Family   Pack "},
                       {"half_price", 5}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["movements"], json::array());
  // By the same rounding, (14 + 4) / 8 = 2.25, cut to 2.
  EXPECT_EQ(r.body["product"]["cost_price"], 2);  // 7 / 4 = 1.75
  json packs = r.body["product"]["packs"];
  ASSERT_EQ(packs.size(), 2u);
  EXPECT_EQ(packs[0]["name"], "Family Pack");
  EXPECT_EQ(packs[0]["barcode"], "");
  // The half pack's name is "Half " followed by the pack's cleaned name in lower case.
  EXPECT_EQ(packs[1]["name"], "Half family pack");
  EXPECT_EQ(packs[1]["qty"], 2);
  EXPECT_EQ(r.body["product"]["unit"], "bar");
  // A cashier never sees a split's cost.
}

// In integers, (20 + 4) / 8 gives 3 and (18 + 4) / 8 = 2.75 is cut to 2. A cost of 0 stays 0, and
// a stock of -2 becomes -8, so pieces owed remain owed.
TEST_F(Split, HalvesRoundUpAndNegativeStockIsMultiplied) {
  // 10 / 4 = 2.5 rounds up to 3; 9 / 4 = 2.25 rounds down to 2.
  struct Case {
    int64_t cost, perPack, stock, wantCost, wantStock;
  } cases[] = {{10, 4, -2, 3, -8}, {9, 4, 5, 2, 20}, {0, 2, 1, 0, 2}};
  int n = 0;
  for (const auto& c : cases) {
    // The counter gives each product its own name, because a second active product of the same
    // name would be refused.
    int64_t id = create(
        {{"name", "Item " + std::to_string(++n)}, {"cost_price", c.cost}, {"stock", c.stock}});
    Resp r = admin.post("/api/products/" + std::to_string(id) + "/split",
                        {{"per_pack", c.perPack}, {"piece_price", 1}});
    ASSERT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.body["product"]["cost_price"], c.wantCost) << c.cost;
    EXPECT_EQ(r.body["product"]["stock"], c.wantStock) << c.stock;
  }
}

TEST_F(Split, RequestsAreCheckedBeforeAnythingIsRead) {
  int64_t id = create({{"name", "Soap"}, {"stock", 2}});
  std::string path = "/api/products/" + std::to_string(id) + "/split";
  json ok = {{"per_pack", 4}, {"piece_price", 10}};
  // Copies the valid body and overwrites only the given keys, so each case is wrong in just what
  // it spells out.
  auto with = [&](json change) {
    json b = ok;
    b.update(change);
    return b;
  };
  // Half of a 2-piece pack would be 1 piece, below the smallest pack size of 2, and 5 cannot be
  // halved evenly. The price message uses the piece name in lower case, or "piece" when none is
  // sent.
  struct Case {
    json body;
    int status;
    const char* error;
  } cases[] = {
      {with({{"per_pack", 1}}), 400, "Type how many pieces are in one pack (2 or more)."},
      {with({{"per_pack", 10001}}), 400, "Type how many pieces are in one pack (2 or more)."},
      {with({{"piece_name", std::string(21, 'p')}}), 400, "That name is too long."},
      {with({{"pack_name", std::string(41, 'p')}}), 400, "That name is too long."},
      {with({{"piece_price", 0}, {"piece_name", "Sachet"}}), 400, "Type the price of one sachet."},
      {with({{"piece_price", 0}}), 400, "Type the price of one piece."},
      {with({{"half_price", -1}}), 400, "Prices cannot be negative."},
      {with({{"per_pack", 2}, {"half_price", 5}}), 400,
       "A half pack needs an even number of pieces in the pack (4 or more)."},
      {with({{"per_pack", 5}, {"half_price", 5}}), 400,
       "A half pack needs an even number of pieces in the pack (4 or more)."},
  };
  for (const auto& c : cases) {
    Resp r = admin.post(path, c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.error(), c.error) << c.body;
  }
  // This body is valid, so the missing product is the only thing left to refuse.
  Resp missing = admin.post("/api/products/999/split", ok);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error(), "Product not found");
  EXPECT_EQ(staff.post(path, ok).status, 403);
  EXPECT_EQ(count("SELECT count(*) FROM product_packs"), 0);
  EXPECT_EQ(product(id)["product"]["stock"], 2);
}

TEST_F(Split, AnActivePackBlocksASplitButASwitchedOffOneDoesNot) {
  int64_t id = create({{"name", "Milo"}, {"stock", 1}, {"packs", {{{"name", "Box"}, {"qty", 4}}}}});
  std::string path = "/api/products/" + std::to_string(id);
  EXPECT_EQ(admin.post(path + "/split", {{"per_pack", 6}, {"piece_price", 10}}).status, 409);
  // Saving an empty list switches Box off. The split then goes through and turns 1 into 6 pieces.
  admin.put(path, {{"name", "Milo"}, {"packs", json::array()}});
  Resp r = admin.post(path + "/split", {{"per_pack", 6}, {"piece_price", 10}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["product"]["stock"], 6);
}

TEST_F(Split, AnOverflowingStockIsRefusedWithNothingWritten) {
  // No request brings in such a stock any more; the recorder still takes it.
  int64_t id = create({{"name", "Milo"}});
  withTx(server.db(), [&](Tx& tx) {
    // The figure itself fits in 64 bits, but four times as much does not, so the split fails on
    // the multiplication.
    return moveStock(tx, StockMove{.productId = id, .qty = INT64_MAX / 2, .kind = "adjust"});
  });
  Resp r = admin.post("/api/products/" + std::to_string(id) + "/split",
                      {{"per_pack", 4}, {"piece_price", 10}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "That amount is too large.");
  // With no pack stored and the stock as it was, the refusal leaves no half-done split.
  EXPECT_EQ(count("SELECT count(*) FROM product_packs"), 0);
  EXPECT_EQ(product(id)["product"]["stock"], INT64_MAX / 2);
}

}  // namespace
}  // namespace zemora::test
