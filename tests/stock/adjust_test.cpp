/*
 * Posts manual stock adjustments as the admin and checks the product's stock, its last movement
 * and the audit entry. The reason keys sent with them are first pinned down as a fixed table,
 * which the main test then walks through. Refused requests are compared with a snapshot taken
 * beforehand, so a partial write shows up. The limits are tried from both sides, once just over
 * and once exactly on them.
 */
#include <gtest/gtest.h>

#include <climits>

#include "stock/reasons.h"
#include "stock_fixture.h"

namespace zemora::test {
namespace {

class Adjust : public StockTest {
 protected:
  // `reason` takes the key, such as "own_use", and not the label shown to people.
  Resp adjust(int64_t productId, int64_t qty, const std::string& reason,
              const std::string& note = "") {
    return admin.post(
        "/api/stock/adjust",
        {{"product_id", productId}, {"qty", qty}, {"reason", reason}, {"note", note}});
  }
};

// Comparing vectors pins the order of the reasons as well as their text. Lookup goes by the exact
// key, so the label "Damaged" finds nothing.
TEST(AdjustReasons, TheFixedTable) {
  std::vector<std::pair<std::string, std::string>> table;
  for (const AdjustReason& r : adjustReasons()) table.emplace_back(r.key, r.label);
  EXPECT_EQ(table, (std::vector<std::pair<std::string, std::string>>{
                       {"damaged", "Damaged"},
                       {"expired", "Expired"},
                       {"missing", "Missing / stolen"},
                       {"own_use", "Used in the shop / taken home"},
                       {"returned", "Returned to supplier"},
                       {"found", "Found extra stock"},
                       {"correction", "Correction"}}));
  EXPECT_EQ(findAdjustReason("Damaged"), nullptr);
  EXPECT_EQ(findAdjustReason(""), nullptr);
  EXPECT_EQ(findAdjustReason("own_use")->label, "Used in the shop / taken home");
}

// Seven reasons with two notes each make 14 adjustments. The sign flips per reason and starts at
// plus, so stock swings between 3 and 7 and ends at 7.
TEST_F(Adjust, AnyReasonWithEitherSignAndANote) {
  int64_t p = product("Milo", 500, 120, 3);
  int64_t stock = 3;
  int64_t sign = -1;
  for (const AdjustReason& r : adjustReasons()) {
    sign = -sign;  // the server does not enforce a sign for any reason
    for (const std::string& note : {std::string(""), std::string("  shelf 4 \n")}) {
      SCOPED_TRACE(r.key + " " + std::to_string(sign) + " [" + note + "]");
      ASSERT_EQ(adjust(p, 2 * sign, r.key, note).status, 200);
      stock += 2 * sign;
      json m = lastMovement(p);
      EXPECT_EQ(m["kind"], "adjust");
      EXPECT_EQ(m["qty"], 2 * sign);
      EXPECT_EQ(m["balance_after"], stock);
      EXPECT_EQ(m["unit_cost"], 120);
      // The reason key is kept in `ref_type`, and there is no `ref_id` because an adjustment has
      // no document behind it.
      EXPECT_EQ(m["ref_type"], r.key);
      EXPECT_EQ(m["ref_id"], nullptr);
      EXPECT_EQ(m["user_id"], adminUser.id);
      // The movement holds the label, followed by the trimmed note if there is one. The audit
      // entry below keeps the note just as it was sent, spaces and newline included.
      EXPECT_EQ(m["note"], note.empty() ? r.label : r.label + ": shelf 4");
      EXPECT_EQ(lastAudit("stock.adjust"), json({{"name", "Milo"},
                                                 {"qty", 2 * sign},
                                                 {"reason", r.label},
                                                 {"note", note},
                                                 {"value", 2 * sign * 120}}));
    }
  }
  EXPECT_EQ(stockOf(p), stock);
  EXPECT_EQ(db().queryMap("SELECT entity, entity_id FROM audit_log WHERE action = 'stock.adjust'"),
            json({{"entity", "product"}, {"entity_id", p}}));
}

// The setting is turned off first to show that it doesn't hold adjustments back: 3 - 5 leaves -2.
TEST_F(Adjust, MayTakeTheStockBelowZero) {
  setSetting(db(), "allow_negative_stock", "0");
  int64_t p = product("Milo", 500, 120, 3);
  Resp r = adjust(p, -5, "damaged");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, json({{"ok", true}}));
  EXPECT_EQ(stockOf(p), -2);
  EXPECT_EQ(lastMovement(p)["balance_after"], -2);
  EXPECT_EQ(adjust(p, 5, "damaged").status, 200);
  EXPECT_EQ(stockOf(p), 3);
}

// The reason is checked before the quantity, so a bad reason with quantity 0 gets the reason
// message. Keys are not trimmed, which is why " damaged" fails.
TEST_F(Adjust, RefusalsComeInOrderAndWriteNothing) {
  int64_t p = product("Milo", 500, 120, 3);
  // At this cost, 1'000'000'000 pieces are worth 10^21, far beyond the 9.2 x 10^18 an int64_t can
  // hold, although the quantity by itself is allowed.
  int64_t gold = product("Gold", 100, 1'000'000'000'000, 5);
  // Stock at the edge of what a whole number holds: one more would wrap. It
  // has no price, so its worth is no bound.
  int64_t full = product("Sand", 0, 0, INT64_MAX - 1);
  const std::string tooLarge = "That amount is too large.";
  const std::string tooMany = "That quantity is too large.";
  struct Case {
    json body;
    int status;
    std::string want;
  } cases[] = {
      {json::object(), 400, "Choose a reason for the change."},
      {{{"product_id", p}, {"qty", 0}, {"reason", "Damaged"}},
       400,
       "Choose a reason for the change."},
      {{{"product_id", p}, {"qty", 1}, {"reason", " damaged"}},
       400,
       "Choose a reason for the change."},
      {{{"product_id", p}, {"qty", 0}, {"reason", "damaged"}},
       400,
       "Enter how many to add or remove."},
      {{{"product_id", p}, {"qty", "3"}, {"reason", "damaged"}}, 400, "Invalid request: "},
      {{{"product_id", p}, {"qty", 1}, {"reason", 1}}, 400, "Invalid request: "},
      {{{"product_id", p}, {"qty", 1.5}, {"reason", "damaged"}}, 400, "Invalid request: "},
      {{{"product_id", p}, {"qty", -1'000'000'001}, {"reason", "damaged"}}, 400, tooMany},
      {{{"product_id", p}, {"qty", 1}, {"reason", "damaged"}, {"note", std::string(1001, 'n')}},
       400,
       "The note is too long."},
      {{{"product_id", 999}, {"qty", 1}, {"reason", "damaged"}}, 404, "Not found"},
      {{{"qty", 1}, {"reason", "damaged"}}, 404, "Not found"},
      // qty x cost price, and stock + change.
      {{{"product_id", gold}, {"qty", -1'000'000'000}, {"reason", "missing"}}, 400, tooLarge},
      {{{"product_id", full}, {"qty", 2}, {"reason", "found"}}, 400, tooMany},
  };
  // One snapshot serves all cases, since none of them may change anything.
  json before = snapshot();
  for (const auto& c : cases) {
    Resp r = admin.post("/api/stock/adjust", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump().substr(0, 200);
    // `rfind` from position 0 tests for a prefix, because "Invalid request: " is followed by
    // details that are not pinned here.
    EXPECT_EQ(r.error().rfind(c.want, 0), 0u)
        << c.body.dump().substr(0, 200) << " -> " << r.error();
    EXPECT_EQ(snapshot(), before) << c.body.dump().substr(0, 200);
  }
  // The bounds themselves are accepted.
  EXPECT_EQ(adjust(p, 1'000'000'000, "found", std::string(1000, 'n')).status, 200);
  // INT64_MAX - 1 plus 1 just fits, where adding 2 was refused above.
  EXPECT_EQ(adjust(full, 1, "found").status, 200);
  EXPECT_EQ(stockOf(full), INT64_MAX);
}

}  // namespace
}  // namespace zemora::test
