/*
 * Turns the JSON summary of one day into label and value rows for printing. Sales and payments
 * always appear, cost and profit only for an admin, and cash-ups only when there are shifts.
 * figure and textOf read the JSON leniently, so a missing or mistyped field prints as zero or
 * blank instead of stopping the report.
 */
#include "printing/day_rows.h"

#include "util/money_text.h"

namespace zemora {
namespace {

// Only whole numbers count: 1250 is taken as it is, while 12.5 or "1250" gives 0.
int64_t figure(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

std::string textOf(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

PrintRows dayRows(const json& d, const std::string& currency, const std::string& printedBy,
                  bool admin) {
  auto money = [&](int64_t v) { return currency + " " + formatMoney(v); };
  auto moneyOf = [&](const char* key) { return money(figure(d, key)); };
  PrintRows rows = {
      {"Date", textOf(d, "date")},
      {"Printed by", printedBy},
      {"---", ""},
      {"Sales", ""},
      {"Receipts", std::to_string(figure(d, "sales_count"))},
      {"Gross sales", moneyOf("gross")},
      {"Discounts", moneyOf("discount")},
      {"Net sales", moneyOf("net")},
      {"Cancelled sales",
       std::to_string(figure(d, "void_count")) + " (" + moneyOf("void_total") + ")"},
      {"---", ""},
      {"Payments", ""},
      {"Cash", moneyOf("cash")},
      {"Mobile Money", moneyOf("momo")},
      {"Card", moneyOf("card")},
      {"Credit given", moneyOf("credit")},
      {"Debt collected", moneyOf("collected")},
      {"Expenses", moneyOf("expenses")},
  };
  // Without the admin flag the rows are left out entirely, so the printout does not hint at them.
  if (admin) {
    rows.push_back({"---", ""});
    rows.push_back({"Cost of goods", moneyOf("cost")});
    rows.push_back({"Gross profit", moneyOf("gross_profit")});
  }
  auto shifts = d.find("shifts");
  if (shifts != d.end() && shifts->is_array() && !shifts->empty()) {
    rows.push_back({"---", ""});
    rows.push_back({"Cash-ups", ""});
    for (const json& sh : *shifts) {
      std::string outcome;
      int64_t variance = figure(sh, "variance");  // a closed shift without one counts as 0
      // The status is tested first, so an open shift shows no variance even if it carries one. For
      // a closed shift the word replaces the sign: -250 becomes "short" with the amount for 250.
      if (textOf(sh, "status") == "open")
        outcome = "still open";
      else if (variance < 0)
        outcome = "short " + money(-variance);
      else if (variance > 0)
        outcome = "over " + money(variance);
      else
        outcome = "balanced";
      rows.push_back({textOf(sh, "cashier"), outcome});
    }
  }
  return rows;
}

}  // namespace zemora
