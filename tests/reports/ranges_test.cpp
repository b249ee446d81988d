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
