// Every report over a range of days: a range given the wrong way round is
// put in order, a malformed one is refused, and none at all means today.
#include "fixture_shop.h"

namespace zemora::test {
namespace {

class Ranges : public FixtureShop {};

const char* kRangeReports[] = {"/api/reports/summary", "/api/reports/products",
                               "/api/reports/staff"};

TEST_F(Ranges, ReversedIsPutInOrder) {
  for (const char* path : kRangeReports) {
    json forward = get(std::string(path) + "?from=2026-02-27&to=2026-03-03");
    json reversed = get(std::string(path) + "?from=2026-03-03&to=2026-02-27");
    EXPECT_EQ(reversed, forward) << path;
    EXPECT_EQ(reversed["from"], "2026-02-27") << path;
    EXPECT_EQ(reversed["to"], "2026-03-03") << path;
  }
  EXPECT_EQ(get("/api/audit?from=2026-03-03&to=2026-02-27"),
            get("/api/audit?from=2026-02-27&to=2026-03-03"));
}

TEST_F(Ranges, MalformedIsRefused) {
  std::vector<std::string> paths(std::begin(kRangeReports), std::end(kRangeReports));
  paths.push_back("/api/audit");
  for (const std::string& path : paths)
    for (const char* query : {"?from=2026-3-1", "?from=2026-03-01&to=yesterday", "?from=2026-02-30",
                              "?to=2026-13-01", "?from=01-03-2026"}) {
      Resp r = admin.get(path + query);
      EXPECT_EQ(r.status, 400) << path << query;
      EXPECT_EQ(r.error(), "Dates must look like 2026-10-17") << path << query;
    }
}

// Every date the range accepts closes a window that holds what it should:
// the last day a four-digit year can name too, and a sale on that very day.
TEST_F(Ranges, TheLastDayThereIsEndsAWindowLikeAnyOther) {
  const char* lists[] = {"/api/reports/summary", "/api/reports/products",
                         "/api/reports/staff",   "/api/audit",
                         "/api/stock/movements", "/api/sales",
                         "/api/expenses",        "/api/shifts"};
  for (const char* path : lists) {
    std::string near = std::string(path) + "?from=2026-01-01&to=2099-12-31";
    std::string far = std::string(path) + "?from=2026-01-01&to=9999-12-31";
    json a = get(near), b = get(far);
    if (b.is_object() && b.contains("to")) b["to"] = a["to"];
    EXPECT_EQ(b, a) << path;
    EXPECT_EQ(get(std::string(path) + "?from=9999-12-31&to=0001-01-01"),
              get(std::string(path) + "?from=0001-01-01&to=9999-12-31"))
        << path;
  }
  json summary = get("/api/reports/summary?from=2026-01-01&to=9999-12-31");
  EXPECT_EQ(summary["sales"]["count"], 6);
  EXPECT_FALSE(get("/api/stock/movements?from=2026-01-01&to=9999-12-31").empty());

  sale("9999-12-31 23:59:59", adminUser, {{milo, 1}}, {.cash = 2500});
  EXPECT_EQ(get("/api/reports/summary?from=9999-12-31&to=9999-12-31")["sales"]["count"], 1);
  EXPECT_EQ(get("/api/reports/day?date=9999-12-31")["sales_count"], 1);
}

TEST_F(Ranges, NoneMeansToday) {
  for (const char* path : kRangeReports) {
    json today = get(path);
    EXPECT_EQ(today["from"], "2026-03-04") << path;
    EXPECT_EQ(today["to"], "2026-03-04") << path;
    EXPECT_EQ(today, get(std::string(path) + "?from=2026-03-04&to=2026-03-04")) << path;
  }
}

}  // namespace
}  // namespace zemora::test
