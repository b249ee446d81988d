// The day summary (day boundaries at midnight) and the monthly figures.
#include "fixture_shop.h"

namespace zemora::test {
namespace {

class DayAndMonths : public FixtureShop {};

TEST_F(DayAndMonths, DaySummaries) {
  // This shift opened on the 3rd and closed at 00:30 on the 4th, so both days list it. The
  // variance is counted less expected: 12500 - 13000 = -500.
  json shift2 = {{"id", s2},         {"cashier", "Kofi Boateng"}, {"status", "closed"},
                 {"variance", -500}, {"counted_cash", 12500},     {"expected_cash", 13000}};
  // While a shift is open its expected cash is null here, although the dashboard works out a
  // running figure for it.
  json shift3 = {{"id", s3},
                 {"cashier", "Kofi Boateng"},
                 {"status", "open"},
                 {"variance", nullptr},
                 {"counted_cash", nullptr},
                 {"expected_cash", nullptr}};
  // The sale at 23:59:59 is the 3rd's; the one at 00:00:00 the 4th's. D,
  // made on the 3rd and voided on the 4th, is one of the 3rd's voids.
  json third = {{"date", "Tuesday, 03 Mar 2026"},
                {"sales_count", 3},
                {"gross", 5500},
                {"discount", 100},
                {"net", 5400},
                {"cash", 0},
                {"momo", 2400},
                {"card", 500},
                {"credit", 2500},
                {"cost", 4560},
                {"gross_profit", 840},
                {"items", 11},
                {"collected", 0},
                {"expenses", 1500},
                {"void_count", 1},
                {"void_total", 2500},
                {"shifts", {shift2}}};
  // The 1000 collected is a customer's payment and not a sale, so it is in neither the net nor the
  // cash of 8000.
  json fourth = {{"date", "Wednesday, 04 Mar 2026"},
                 {"sales_count", 2},
                 {"gross", 8500},
                 {"discount", 0},
                 {"net", 8500},
                 {"cash", 8000},
                 {"momo", 500},
                 {"card", 0},
                 {"credit", 0},
                 {"cost", 6800},
                 {"gross_profit", 1700},
                 {"items", 13},
                 {"collected", 1000},
                 {"expenses", 700},
                 {"void_count", 0},
                 {"void_total", 0},
                 {"shifts", {shift2, shift3}}};
  EXPECT_EQ(get("/api/reports/day?date=2026-03-03"), third);
  EXPECT_EQ(get("/api/reports/day?date=2026-03-04"), fourth);
  EXPECT_EQ(get("/api/reports/day"), fourth);  // today
  EXPECT_EQ(get("/api/reports/day?date="), fourth);
}

TEST_F(DayAndMonths, ADateThatIsNotADay) {
  // The first is well formed but not in the calendar, "2026-3-3" lacks the leading zeros, and the
  // last has a character too many. Each is refused with an error and does not fall back to today
  // as an empty date does.
  for (const char* bad : {"2026-02-30", "03-03-2026", "2026-3-3", "today", "2026-03-03x"}) {
    Resp r = admin.get(std::string("/api/reports/day?date=") + bad);
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_EQ(r.error(), "Invalid date") << bad;
  }
}

TEST_F(DayAndMonths, ThreeMonths) {
  // Stock losses are net of gains, so January's -400 is a gain and gives a net profit of 400.
  // March has 12000 - 320 = 11680. Its expenses are 900 above the dashboard's 2200, because the
  // whole month counts here, including the bill dated the 20th. That makes 2540 - 3100 - 11680 =
  // -12240.
  json want = json::parse(R"({"months": [
    {"month": "2026-01", "receipts": 0, "net_sales": 0, "discount": 0, "cost": 0,
     "gross_profit": 0, "cash": 0, "momo": 0, "card": 0, "credit": 0, "expenses": 0,
     "stock_losses": -400, "net_profit": 400},
    {"month": "2026-02", "receipts": 1, "net_sales": 5000, "discount": 0, "cost": 4000,
     "gross_profit": 1000, "cash": 5000, "momo": 0, "card": 0, "credit": 0, "expenses": 30000,
     "stock_losses": 800, "net_profit": -29800},
    {"month": "2026-03", "receipts": 5, "net_sales": 13900, "discount": 100, "cost": 11360,
     "gross_profit": 2540, "cash": 8000, "momo": 2900, "card": 500, "credit": 2500,
     "expenses": 3100, "stock_losses": 11680, "net_profit": -12240}]})");
  EXPECT_EQ(get("/api/reports/monthly?months=3"), want);
}

TEST_F(DayAndMonths, HowManyMonths) {
  // From 1 to 36 is accepted. Anything else gives the default of 12: 37 is not cut to 36, and 2.5
  // is not read as 2. The current month is included, so 12 months back from March 2026 start in
  // April 2025.
  struct Case {
    const char* query;
    size_t rows;
    const char* first;
  } cases[] = {
      {"", 12, "2025-04"},
      {"?months=0", 12, "2025-04"},
      {"?months=37", 12, "2025-04"},
      {"?months=x", 12, "2025-04"},
      {"?months=1", 1, "2026-03"},
      {"?months=36", 36, "2023-04"},
      {"?months=2.5", 12, "2025-04"},
      {"?months=-3", 12, "2025-04"},
  };
  for (const Case& c : cases) {
    json m = get(std::string("/api/reports/monthly") + c.query)["months"];
    // Stops here on a wrong size, since front and back need a list that is not empty.
    ASSERT_EQ(m.size(), c.rows) << c.query;
    EXPECT_EQ(m.front()["month"], c.first) << c.query;
    EXPECT_EQ(m.back()["month"], "2026-03") << c.query;
  }
}

}  // namespace
}  // namespace zemora::test
