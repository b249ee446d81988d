// Expenses, drawer pay-outs and who may see them.
#include <gtest/gtest.h>

#include "till_fixture.h"

namespace zemora::test {
namespace {

using ExpensesTest = TillTest;

// Gives the date n days back by moving the test clock, reading the day and moving it forward by
// the same amount, so the clock ends where it started. The two shifts must cancel out, or later
// requests in the test would run on another day. A negative n gives a later day: daysAgo(-1) is
// tomorrow.
std::string daysAgo(int n) {
  shiftClock(std::chrono::hours(-24 * n));
  std::string d = todayStr();
  shiftClock(std::chrono::hours(24 * n));
  return d;
}

TEST_F(ExpensesTest, CashierPayOutIsTodayFromTheirOwnDrawer) {
  int64_t s = openShift(kofi, 5000);
  // The cashier sends a date a week back and "momo", and both are overridden without an error: the
  // row checked below holds today and "drawer".
  Resp r = kofi.post("/api/expenses", {{"spent_on", daysAgo(7)},
                                       {"category", "  Transport "},
                                       {"description", "  taxi to supplier "},
                                       {"amount", 1000},
                                       {"method", "momo"}});
  ASSERT_EQ(r.status, 200) << r.text;
  json row = db().queryMap("SELECT * FROM expenses WHERE id = ?", {r.body["id"]});
  EXPECT_EQ(row["spent_on"], todayStr());
  EXPECT_EQ(row["method"], "drawer");
  EXPECT_EQ(row["shift_id"], s);
  EXPECT_EQ(row["category"], "Transport");
  EXPECT_EQ(row["description"], "taxi to supplier");
  EXPECT_EQ(row["user_id"], kofiUser.id);
  // The audit entry carries the trimmed texts and the method that was stored, not the "momo" that
  // was sent.
  EXPECT_EQ(lastAudit("expense.create"), json({{"amount", 1000},
                                               {"category", "Transport"},
                                               {"method", "drawer"},
                                               {"description", "taxi to supplier"}}));
  // 5000 float less the 1000 pay-out leaves 4000. The admin asks because a cashier is refused the
  // shift detail.
  EXPECT_EQ(admin.get("/api/shifts/" + std::to_string(s)).body["figures"]["expected_cash"], 4000);

  // Deleting the pay-out gives the drawer its money back in the figures.
  ASSERT_EQ(admin.del("/api/expenses/" + r.body["id"].dump()).status, 200);
  EXPECT_EQ(admin.get("/api/shifts/" + std::to_string(s)).body["figures"]["expected_cash"], 5000);
}

TEST_F(ExpensesTest, PayOutNeedsAShiftExceptForAnAdmin) {
  // No shift is opened in this test, so the cashier has no drawer to pay from. The 409 must also
  // leave no row behind.
  Resp r = kofi.post("/api/expenses", {{"category", "Food"}, {"amount", 100}});
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.error(), "Start your shift before paying money out of the drawer.");
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM expenses"), 0);

  // Without a shift the admin's expense still goes in. The method falls back to "drawer" and
  // shift_id stays null, so it lowers no shift's expected cash.
  Resp a = admin.post("/api/expenses", {{"category", "Food"}, {"amount", 100}});
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(db().queryMap("SELECT method, shift_id FROM expenses WHERE id = ?", {a.body["id"]}),
            json({{"method", "drawer"}, {"shift_id", nullptr}}));
}

TEST_F(ExpensesTest, AdminChoosesMethodAndDate) {
  int64_t s = openShift(admin, 0);
  std::string lastWeek = daysAgo(7);
  // The want fields are what must be stored, and onShift says whether the row must carry the
  // admin's open shift.
  struct Case {
    std::string method, spentOn;
    std::string wantMethod, wantDay;
    bool onShift;
  } cases[] = {
      {"other", lastWeek, "other", lastWeek, false},
      {"momo", "", "momo", todayStr(), false},
      {"drawer", lastWeek, "drawer", lastWeek, true},
      {"bank", "", "drawer", todayStr(), true},
  };
  // An empty date becomes today and the unknown method "bank" becomes "drawer". MoMo and other
  // expenses stay off the shift although one is open.
  for (const auto& c : cases) {
    Resp r = admin.post(
        "/api/expenses",
        {{"category", "Rent"}, {"amount", 50}, {"method", c.method}, {"spent_on", c.spentOn}});
    ASSERT_EQ(r.status, 200) << c.method;
    json row = db().queryMap("SELECT * FROM expenses WHERE id = ?", {r.body["id"]});
    EXPECT_EQ(row["method"], c.wantMethod) << c.method;
    EXPECT_EQ(row["spent_on"], c.wantDay) << c.method;
    // A drawer expense belongs to the open shift even when dated last week, since the cash leaves
    // the drawer now.
    EXPECT_EQ(row["shift_id"], c.onShift ? json(s) : json(nullptr)) << c.method;
  }
}

TEST_F(ExpensesTest, RefusesBadExpenses) {
  // With a shift open the 409 for a missing shift cannot get in first, so each 400 below comes
  // from the checks on the body.
  openShift(kofi, 0);
  struct Case {
    json body;
    std::string error;
  } cases[] = {
      {{{"category", "Food"}, {"amount", 0}}, "Enter the amount spent."},
      {{{"category", "Food"}, {"amount", -5}}, "Enter the amount spent."},
      {{{"category", "Food"}}, "Enter the amount spent."},
      {{{"category", "   "}, {"amount", 5}}, "Choose what the money was spent on."},
      {{{"amount", 5}}, "Choose what the money was spent on."},
      {{{"category", "Food"}, {"amount", 5}, {"spent_on", "2026-02-30"}}, "Invalid date."},
      {{{"category", "Food"}, {"amount", 5}, {"spent_on", "yesterday"}}, "Invalid date."},
      {{{"category", "Food"}, {"amount", "5"}},
       "Invalid request: \"amount\" must be a whole number"},
      {{{"category", "Food"}, {"amount", 9223372036854775808ull}},
       "Invalid request: \"amount\" must be a smaller number"},
  };
  // 2026-02-30 has the right form but is no real day. The text "5" is not converted to a number,
  // and 9223372036854775808 is one more than an int64_t can hold, so it is refused rather than
  // wrapped to a negative amount.
  for (const auto& c : cases) {
    Resp r = kofi.post("/api/expenses", c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.error(), c.error) << c.body;
  }
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM expenses"), 0);
}

// The date box limits only its picker: a day after today typed by hand is
// refused, since no list or report would ever show it, while a drawer
// pay-out would already have left the shift's cash. A cashier's date is
// today whatever is sent.
TEST_F(ExpensesTest, NoDayAfterToday) {
  // The 10000 float gives the drawer cash to lose: a single pay-out of 100 that slipped through
  // would show as 9900 at the end.
  int64_t s = openShift(admin, 10000);
  openShift(kofi, 0);
  std::string tomorrow = daysAgo(-1);
  // Three days times three methods make nine requests, so the date is checked for every method and
  // not just for the drawer.
  for (const std::string& day : {tomorrow, std::string("2030-01-01"), std::string("9999-12-31")})
    for (const char* method : {"drawer", "momo", "other"}) {
      Resp r = admin.post(
          "/api/expenses",
          {{"category", "Food"}, {"amount", 100}, {"method", method}, {"spent_on", day}});
      EXPECT_EQ(r.status, 400) << day << method;
      EXPECT_EQ(r.error(), "The date cannot be after today.") << day << method;
    }
  EXPECT_EQ(db().queryInt("SELECT count(*) FROM expenses"), 0);
  EXPECT_EQ(admin.get("/api/shifts/" + std::to_string(s)).body["figures"]["expected_cash"], 10000);

  // Today is the last day allowed, so the limit itself must be accepted.
  Resp today = admin.post("/api/expenses",
                          {{"category", "Food"}, {"amount", 100}, {"spent_on", todayStr()}});
  EXPECT_EQ(today.status, 200) << today.text;
  // The same date that the admin was refused is accepted from a cashier, because it is replaced by
  // today.
  Resp cashier =
      kofi.post("/api/expenses", {{"category", "Food"}, {"amount", 100}, {"spent_on", tomorrow}});
  ASSERT_EQ(cashier.status, 200) << cashier.text;
  EXPECT_EQ(db().queryText("SELECT spent_on FROM expenses WHERE id = ?", {cashier.body["id"]}),
            todayStr());
}

TEST_F(ExpensesTest, DeletingMarksOnceAndOnlyForAdmins) {
  int64_t id = admin
                   .post("/api/expenses", {{"category", "Water"},
                                           {"description", "tanker"},
                                           {"amount", 300},
                                           {"method", "momo"}})
                   .body["id"];
  std::string path = "/api/expenses/" + std::to_string(id);
  // The refused attempt comes first: the admin's delete can succeed afterwards only if the 403
  // left the expense alone.
  EXPECT_EQ(kofi.del(path).status, 403);
  Resp r = admin.del(path);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, json({{"ok", true}}));
  // Deleting keeps the row and fills in when and by whom, so the record can still be read from the
  // table.
  json row = db().queryMap("SELECT deleted_at, deleted_by FROM expenses WHERE id = ?", {id});
  EXPECT_TRUE(row["deleted_at"].is_string());
  EXPECT_EQ(row["deleted_by"], adminUser.id);
  EXPECT_EQ(lastAudit("expense.delete"),
            json({{"amount", 300}, {"category", "Water"}, {"description", "tanker"}}));

  // A deleted expense answers like an id that never existed, and the repeated delete adds no
  // second audit entry.
  Resp again = admin.del(path);
  EXPECT_EQ(again.status, 404);
  EXPECT_EQ(again.error(), "Not found");
  EXPECT_EQ(admin.del("/api/expenses/9999").status, 404);
  EXPECT_EQ(auditCount("expense.delete"), 1);
}

TEST_F(ExpensesTest, ListsByPeriodAndByWhoRecorded) {
  openShift(kofi, 0);
  openShift(esi, 0);
  std::string lastWeek = daysAgo(7);
  int64_t k1 = kofi.post("/api/expenses", {{"category", "Food"}, {"amount", 10}}).body["id"];
  int64_t k2 = kofi.post("/api/expenses", {{"category", "Water"}, {"amount", 20}}).body["id"];
  int64_t e1 = esi.post("/api/expenses", {{"category", "Food"}, {"amount", 30}}).body["id"];
  int64_t a1 =
      admin
          .post("/api/expenses",
                {{"category", "Rent"}, {"amount", 40}, {"method", "other"}, {"spent_on", lastWeek}})
          .body["id"];
  // This one is dated today and recorded last, so it would head today's list if deleted expenses
  // were not left out.
  int64_t gone = admin.post("/api/expenses", {{"category", "Rent"}, {"amount", 1}}).body["id"];
  ASSERT_EQ(admin.del("/api/expenses/" + std::to_string(gone)).status, 200);

  // Keeps the order of the response, so the comparisons below check the sorting as well as the
  // selection.
  auto ids = [](const Resp& r) {
    std::vector<int64_t> out;
    for (const auto& e : r.body["expenses"]) out.push_back(e["id"]);
    return out;
  };
  // With no period given the list covers today only, newest first, which leaves out a1 from last
  // week.
  Resp today = admin.get("/api/expenses");
  EXPECT_EQ(ids(today), (std::vector<int64_t>{e1, k2, k1}));
  // The dates are given the wrong way round on purpose and the whole week must still come back.
  // Although a1 was recorded after e1, it comes last because its day is earlier.
  Resp week = admin.get("/api/expenses?from=" + todayStr() + "&to=" + lastWeek);
  EXPECT_EQ(ids(week), (std::vector<int64_t>{e1, k2, k1, a1}));
  // The same week asked for by a cashier holds only their own expenses, without those of esi and
  // the admin.
  Resp mine = kofi.get("/api/expenses?from=" + lastWeek + "&to=" + todayStr());
  EXPECT_EQ(ids(mine), (std::vector<int64_t>{k2, k1}));

  json row = today.body["expenses"][0];
  EXPECT_EQ(row["by_name"], "esi");
  EXPECT_EQ(row["method"], "drawer");
  // The exact size makes the test fail when a field is added to or dropped from a listed expense.
  EXPECT_EQ(row.size(), 8u);
  // JSON arrays compare in order, so moving a category fails this too. Admin and cashier get the
  // same list.
  json cats = {"Electricity (ECG)", "Water",   "Rent",     "Wages",
               "Transport",         "Repairs", "Supplies", "Phone & data",
               "Taxes & levies",    "Food",    "Other"};
  EXPECT_EQ(today.body["categories"], cats);
  EXPECT_EQ(mine.body["categories"], cats);
  // An impossible month is an error, not an empty list.
  EXPECT_EQ(kofi.get("/api/expenses?from=2026-13-01").status, 400);
}

}  // namespace
}  // namespace zemora::test
