/*
 * Adds up a shift's money from its sales, drawer expenses and cash payments, and turns the result
 * into JSON. shiftSummary reads the rows and fills a ShiftFigures; to_json gives the full set,
 * cashierFigures a reduced one. Nothing is stored, so two calls can differ if rows changed in
 * between.
 */
#include "till/shift_figures.h"

#include "util/error.h"
#include "util/money.h"

namespace zemora {

// nlohmann::json finds this by argument lookup, which is why a ShiftFigures can be assigned
// straight to a json value.
void to_json(nlohmann::json& j, const ShiftFigures& f) {
  j = {{"opening_float", f.opening_float},
       {"sales_count", f.sales_count},
       {"sales_total", f.sales_total},
       {"cash_sales", f.cash_sales},
       {"momo_sales", f.momo_sales},
       {"card_sales", f.card_sales},
       {"credit_sales", f.credit_sales},
       {"refunds", f.refunds},
       {"payouts", f.payouts},
       {"collections", f.collections},
       {"expected_cash", f.expected_cash},
       {"void_count", f.void_count}};
}

// The cash parts stay out: with them a cashier could work out the expected drawer content.
nlohmann::json cashierFigures(const ShiftFigures& f) {
  return {{"sales_count", f.sales_count},
          {"sales_total", f.sales_total},
          {"momo_sales", f.momo_sales},
          {"credit_sales", f.credit_sales}};
}

// Sums are taken row by row with checked arithmetic, so a total that would
// not fit is refused instead of failing inside SQLite.
ShiftFigures shiftSummary(Querier& q, int64_t shiftId) {
  ShiftFigures f;
  bool found = false;
  q.each("SELECT opening_float FROM shifts WHERE id = ?", {shiftId}, [&](const Row& r) {
    f.opening_float = r.integer(0);
    found = true;
  });
  // Without this an unknown shift would look like one with zero figures.
  if (!found) throw NoRows();

  q.each(
      "SELECT status, paid_cash, total, paid_momo, paid_card, paid_credit FROM sales "
      "WHERE shift_id = ?",
      {shiftId}, [&](const Row& r) {
        // Added before the status is looked at, because cash of a voided sale did enter this
        // drawer. A 500 cash sale voided in the same shift adds 500 here and 500 to refunds, so it
        // cancels out.
        f.cash_sales = moneyAdd(f.cash_sales, r.integer(1));
        std::string_view status = r.textView(0);
        if (status == "completed") {
          f.sales_count++;
          f.sales_total = moneyAdd(f.sales_total, r.integer(2));
          f.momo_sales = moneyAdd(f.momo_sales, r.integer(3));
          f.card_sales = moneyAdd(f.card_sales, r.integer(4));
          f.credit_sales = moneyAdd(f.credit_sales, r.integer(5));
        } else if (status == "voided") {
          f.void_count++;
        }
      });

  q.each("SELECT paid_cash FROM sales WHERE status = 'voided' AND void_shift_id = ?", {shiftId},
         [&](const Row& r) { f.refunds = moneyAdd(f.refunds, r.integer(0)); });

  q.each(
      "SELECT amount FROM expenses WHERE shift_id = ? AND method = 'drawer' "
      "AND deleted_at IS NULL",
      {shiftId}, [&](const Row& r) { f.payouts = moneyAdd(f.payouts, r.integer(0)); });

  q.each("SELECT amount FROM customer_payments WHERE shift_id = ? AND method = 'cash'", {shiftId},
         [&](const Row& r) { f.collections = moneyAdd(f.collections, r.integer(0)); });

  // With float 100, cash sales 500, collections 50, refunds 80 and payouts 20 this gives 550.
  f.expected_cash = moneySub(
      moneySub(moneyAdd(moneyAdd(f.opening_float, f.cash_sales), f.collections), f.refunds),
      f.payouts);
  return f;
}

}  // namespace zemora
