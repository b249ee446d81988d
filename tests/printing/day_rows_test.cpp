/*
 * Pins the label and value pairs that dayRows builds from a day's summary. summary() and
 * cashierRows() are a matching input and output, and each test extends that list and compares it
 * whole, so the order of the rows counts as well as their text.
 */
#include <gtest/gtest.h>

#include "printing/day_rows.h"

namespace zemora {
namespace {

// Amounts are in hundredths: gross 150000 must come out as 1,500.00, and 150000 - 500 gives the
// net of 149500.
json summary() {
  return {{"date", "Tuesday, 05 Mar 2024"},
          {"sales_count", 12},
          {"gross", 150000},
          {"discount", 500},
          {"net", 149500},
          {"void_count", 2},
          {"void_total", 3000},
          {"cash", 100000},
          {"momo", 40000},
          {"card", 0},
          {"credit", 9500},
          {"collected", 2000},
          {"expenses", 1500},
          {"cost", 90000},
          {"gross_profit", 59500},
          {"shifts", json::array()}};
}

// Ends in the space expected before an amount; the calls to dayRows pass the sign without it.
const std::string C = "GH\u00a2 ";

PrintRows cashierRows() {
  return {{"Date", "Tuesday, 05 Mar 2024"},
          {"Printed by", "Ama Mensah"},
          {"---", ""},
          {"Sales", ""},
          {"Receipts", "12"},
          {"Gross sales", C + "1,500.00"},
          {"Discounts", C + "5.00"},
          {"Net sales", C + "1,495.00"},
          {"Cancelled sales", "2 (" + C + "30.00)"},
          {"---", ""},
          {"Payments", ""},
          {"Cash", C + "1,000.00"},
          {"Mobile Money", C + "400.00"},
          {"Card", C + "0.00"},
          {"Credit given", C + "95.00"},
          {"Debt collected", C + "20.00"},
          {"Expenses", C + "15.00"}};
}

TEST(DayRows, CashiersNeverSeeCostOrProfit) {
  EXPECT_EQ(dayRows(summary(), "GH\u00a2", "Ama Mensah", false), cashierRows());
  PrintRows admin = cashierRows();
  // Row 1 is "Printed by", which follows the name passed in.
  admin[1].second = "Kofi";
  admin.push_back({"---", ""});
  admin.push_back({"Cost of goods", C + "900.00"});
  admin.push_back({"Gross profit", C + "595.00"});
  EXPECT_EQ(dayRows(summary(), "GH\u00a2", "Kofi", true), admin);
}

TEST(DayRows, CashUpsOnlyWhenThereAreShifts) {
  json d = summary();
  // The sign of the variance picks the word: -250 is "short 2.50" and 1000 is "over 10.00". On a
  // closed shift null reads as balanced, just like 0.
  d["shifts"] = {{{"cashier", "Ama"}, {"status", "open"}, {"variance", nullptr}},
                 {{"cashier", "Yaw"}, {"status", "closed"}, {"variance", -250}},
                 {{"cashier", "Esi"}, {"status", "closed"}, {"variance", 1000}},
                 {{"cashier", "Kojo"}, {"status", "closed"}, {"variance", 0}},
                 {{"cashier", "Abena"}, {"status", "closed"}, {"variance", nullptr}}};
  PrintRows want = cashierRows();
  want.push_back({"---", ""});
  want.push_back({"Cash-ups", ""});
  want.push_back({"Ama", "still open"});
  want.push_back({"Yaw", "short " + C + "2.50"});
  want.push_back({"Esi", "over " + C + "10.00"});
  want.push_back({"Kojo", "balanced"});
  want.push_back({"Abena", "balanced"});
  EXPECT_EQ(dayRows(d, "GH\u00a2", "Ama Mensah", false), want);
}

}  // namespace
}  // namespace zemora
