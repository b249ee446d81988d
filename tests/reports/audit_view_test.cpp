// GET /api/audit: every filter, newest first, at most 2000 entries.
#include "fixture_shop.h"

namespace zemora::test {
namespace {

class AuditView : public FixtureShop {
 protected:
  // The actions listed for a query, newest first.
  std::vector<std::string> actions(const std::string& query) {
    std::vector<std::string> out;
    // Keeps the order of the reply, so comparing the result with a list checks the sorting as well
    // as the filter.
    for (const json& e : get("/api/audit?" + query)) out.push_back(e["action"]);
    return out;
  }
};

using Actions = std::vector<std::string>;

TEST_F(AuditView, Filters) {
  // Without "to" the range is the single day of "from": the cart search on 27 February does not
  // reach the cart entries of March. A range given backwards still covers both days. The action
  // matches from its start, so "void" finds nothing while "%void" does. The search text is
  // trimmed, and a user_id that is no number does not empty the list.
  struct Case {
    std::string query;
    Actions want;
  } cases[] = {
      {"from=2026-03-04&action=sale.", {"sale.void"}},
      {"from=2026-03-01&to=2026-03-04&action=sale.", {"sale.void", "sale.discount"}},
      // LIKE: "_" stands for any one character, "%" for any run, any case
      {"from=2026-03-01&to=2026-03-04&action=SALE_", {"sale.void", "sale.discount"}},
      {"from=2026-03-01&to=2026-03-04&action=%25void", {"sale.void"}},
      {"from=2026-03-01&to=2026-03-04&action=void", {}},
      {"from=2026-03-01&to=2026-03-04&action=cart.", {"cart.clear_cart", "cart.reduce_qty"}},
      {"from=2026-03-01&to=2026-03-04&q=%20wrong%20ITEM%20", {"sale.void"}},
      {"from=2026-03-04&to=2026-03-03&user_id=" + std::to_string(kofiUser.id) + "&action=s",
       {"shift.open", "shift.close", "sale.discount", "shift.open"}},
      {"from=2026-02-27&action=cart", {"cart.remove_item"}},
      {"from=2026-02-27&to=2026-02-28&user_id=" + std::to_string(adminUser.id),
       {"expense.create", "stock.adjust"}},
      {"from=2026-02-27&user_id=abc&action=shift", {"shift.close", "shift.open"}},
  };
  for (const Case& c : cases) EXPECT_EQ(actions(c.query), c.want) << c.query;
}

TEST_F(AuditView, SearchesDetailsAndUsernames) {
  json hits = get("/api/audit?from=2026-03-04&q=KOF");
  ASSERT_FALSE(hits.empty());
  for (const json& e : hits) EXPECT_EQ(e["username"], "kofi") << e;
  // every one of Kofi's entries that day
  EXPECT_EQ(hits.size(),
            get("/api/audit?from=2026-03-04&user_id=" + std::to_string(kofiUser.id)).size());

  // This word is found in the details, which come back as JSON text and not as a nested object.
  json e = get("/api/audit?from=2026-03-04&q=Wrong")[0];
  EXPECT_EQ(e, json({{"id", e["id"]},
                     {"at", "2026-03-04 08:30:00"},
                     {"user_id", adminUser.id},
                     {"username", "ama"},
                     {"action", "sale.void"},
                     {"entity", "sale"},
                     {"entity_id", saleD},
                     {"details", R"({"reason":"Wrong item","receipt_no":4,"total":2500})"}}));
}

TEST_F(AuditView, NewestFirstAtMostTwoThousand) {
  // All 2100 rows share one timestamp, so only the id can tell which is newer.
  withTx(db(), [&](Tx& tx) {
    for (int i = 0; i < 2100; ++i)
      tx.exec(
          "INSERT INTO audit_log(at, user_id, username, action) VALUES('2026-03-05 08:00:00', "
          "?, 'kofi', 'auth.login')",
          {kofiUser.id});
  });
  json all = get("/api/audit?from=2026-03-05");
  ASSERT_EQ(all.size(), 2000u);
  EXPECT_GT(all[0]["id"], all[1]["id"]);
  // The highest id comes first, so the 100 rows cut off are not the newest ones.
  EXPECT_EQ(all[0]["id"], db().queryInt("SELECT max(id) FROM audit_log"));
}

}  // namespace
}  // namespace zemora::test
