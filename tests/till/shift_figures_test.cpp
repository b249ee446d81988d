// The cash-up figures of a shift, computed from sales, voids, pay-outs and
// debt payments put straight into the database.
#include "till/shift_figures.h"

#include <gtest/gtest.h>

#include "till_fixture.h"
#include "util/error.h"

namespace zemora::test {
namespace {

class ShiftFiguresTest : public TillTest {
 protected:
  int64_t shiftOf(const User& u, int64_t openingFloat) {
    return db().insert("INSERT INTO shifts(user_id, opened_at, opening_float) VALUES(?,?,?)",
                       {u.id, nowStr(), openingFloat});
  }
  void payout(int64_t shift, int64_t amount, bool deleted = false) {
    db().exec(
        "INSERT INTO expenses(spent_on, category, amount, method, shift_id, user_id, created_at, "
        "deleted_at) VALUES(?,?,?,'drawer',?,?,?,?)",
        {todayStr(), "Transport", amount, shift, kofiUser.id, nowStr(),
         deleted ? json(nowStr()) : json(nullptr)});
  }
  void payment(int64_t shift, int64_t amount, const std::string& method) {
    int64_t cust =
        db().insert("INSERT INTO customers(name, created_at) VALUES('Yaw', ?)", {nowStr()});
    db().exec(
        "INSERT INTO customer_payments(customer_id, at, amount, method, shift_id, user_id) "
        "VALUES(?,?,?,?,?,?)",
        {cust, nowStr(), amount, method, shift, kofiUser.id});
  }
};

TEST_F(ShiftFiguresTest, EveryKindOfMovementAddsUp) {
  int64_t a = shiftOf(kofiUser, 5000);
  int64_t other = shiftOf(esiUser, 0);
  // 12000 of cash sales; the 2000 one is voided in this same shift.
  insertSale({.user = kofiUser.id, .shift = a, .cash = 6000});
  insertSale({.user = kofiUser.id, .shift = a, .cash = 4000});
  insertSale({.user = kofiUser.id, .shift = a, .cash = 2000, .voided = true, .voidShift = a});
  // Paid 3000 by MoMo and 2000 in cash with 5000 handed over: 3000 change.
  insertSale({.user = kofiUser.id, .shift = a, .momo = 3000});
  insertSale({.user = kofiUser.id, .shift = a, .card = 700, .credit = 300});
  // A voided MoMo-only sale: counted as a void, refunds nothing in cash.
  insertSale({.user = kofiUser.id, .shift = a, .momo = 900, .voided = true, .voidShift = a});
  // Another shift's sale whose refund was paid from this drawer.
  insertSale({.user = esiUser.id, .shift = other, .cash = 450, .voided = true, .voidShift = a});
  payout(a, 1000);
  payout(a, 800, /*deleted=*/true);
  payout(other, 999);
  payment(a, 3000, "cash");
  payment(a, 1200, "momo");
  payment(other, 77, "cash");

  ShiftFigures f = shiftSummary(db(), a);
  EXPECT_EQ(f.opening_float, 5000);
  EXPECT_EQ(f.sales_count, 4);
  EXPECT_EQ(f.sales_total, 6000 + 4000 + 3000 + 1000);
  EXPECT_EQ(f.cash_sales, 12000);
  EXPECT_EQ(f.momo_sales, 3000);
  EXPECT_EQ(f.card_sales, 700);
  EXPECT_EQ(f.credit_sales, 300);
  EXPECT_EQ(f.refunds, 2000 + 450);
  EXPECT_EQ(f.payouts, 1000);
  EXPECT_EQ(f.collections, 3000);
  EXPECT_EQ(f.void_count, 2);
  EXPECT_EQ(f.expected_cash, 5000 + 12000 + 3000 - 2450 - 1000);

  ShiftFigures o = shiftSummary(db(), other);
  EXPECT_EQ(o.cash_sales, 450);  // the money came in here ...
  EXPECT_EQ(o.refunds, 0);       // ... and went out of shift a
  EXPECT_EQ(o.payouts, 999);
  EXPECT_EQ(o.collections, 77);
  EXPECT_EQ(o.void_count, 1);
  EXPECT_EQ(o.sales_count, 0);
  EXPECT_EQ(o.expected_cash, 450 + 77 - 999);
}

TEST_F(ShiftFiguresTest, CashPartNotCashHandedOver) {
  int64_t a = shiftOf(kofiUser, 0);
  insertSale({.user = kofiUser.id, .shift = a, .cash = 2000, .momo = 3000, .given = 5000});
  ShiftFigures f = shiftSummary(db(), a);
  EXPECT_EQ(f.cash_sales, 2000);
  EXPECT_EQ(f.momo_sales, 3000);
  EXPECT_EQ(f.expected_cash, 2000);
}

TEST_F(ShiftFiguresTest, AnEmptyShiftExpectsItsFloat) {
  int64_t a = shiftOf(kofiUser, 2500);
  json j = shiftSummary(db(), a);
  json want = {{"opening_float", 2500}, {"sales_count", 0},      {"sales_total", 0},
               {"cash_sales", 0},       {"momo_sales", 0},       {"card_sales", 0},
               {"credit_sales", 0},     {"refunds", 0},          {"payouts", 0},
               {"collections", 0},      {"expected_cash", 2500}, {"void_count", 0}};
  EXPECT_EQ(j, want);
  EXPECT_EQ(cashierFigures(shiftSummary(db(), a)).size(), 4u);
}

TEST_F(ShiftFiguresTest, UnknownShiftIsNoRow) {
  EXPECT_THROW(shiftSummary(db(), 999), NoRows);
}

TEST_F(ShiftFiguresTest, SumsTooLargeAreRefusedNotWrapped) {
  int64_t a = shiftOf(kofiUser, 0);
  insertSale({.user = kofiUser.id, .shift = a, .cash = INT64_MAX - 10});
  insertSale({.user = kofiUser.id, .shift = a, .cash = 20});
  try {
    shiftSummary(db(), a);
    ADD_FAILURE() << "no error";
  } catch (const ApiError& e) {
    EXPECT_EQ(e.status, 400);
    EXPECT_EQ(e.msg, "That amount is too large.");
  }
  // A float near the limit plus a little cash does not fit either.
  int64_t b = shiftOf(esiUser, INT64_MAX);
  insertSale({.user = esiUser.id, .shift = b, .cash = 1});
  EXPECT_THROW(shiftSummary(db(), b), ApiError);
}

}  // namespace
}  // namespace zemora::test
