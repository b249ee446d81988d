/*
 * Lists, records and removes shop expenses, with tighter rules for anyone who is not an admin:
 * they see their own entries, and record payments from the drawer dated today. A drawer expense is
 * tied to the open shift that openShiftID finds. Removal marks the row with deleted_at, which the
 * list filters out, and each write shares a transaction with its audit entry.
 */
#include "till/expenses.h"

#include "api/helpers.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "till/open_shift.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {
namespace {

// Offered to the client with every list; any other category is accepted too.
const json& suggestedCategories() {
  static const json all = {"Electricity (ECG)", "Water",   "Rent",     "Wages",
                           "Transport",         "Repairs", "Supplies", "Phone & data",
                           "Taxes & levies",    "Food",    "Other"};
  return all;
}

}  // namespace

Reply listExpenses(Context& ctx, Request& req, const User* user) {
  DateRange r = dateRange(req);
  std::string sql =
      "SELECT e.id, e.spent_on, e.category, e.description, e.amount, e.method, e.created_at, "
      "u.full_name AS by_name FROM expenses e LEFT JOIN users u ON u.id = e.user_id "
      "WHERE e.deleted_at IS NULL AND e.spent_on >= ? AND e.spent_on <= ? ";
  Args args{r.firstDay, r.lastDay};
  if (!IsAdmin(user)) {
    // This placeholder comes third in the SQL, so user->id must be pushed after the two days.
    sql += "AND e.user_id = ? ";
    args.push_back(user->id);
  }
  sql += "ORDER BY e.spent_on DESC, e.id DESC";
  return json{{"expenses", ctx.db->queryMaps(sql, args)}, {"categories", suggestedCategories()}};
}

Reply createExpense(Context& ctx, Request& req, const User* user) {
  json body = readJSON(req);
  int64_t amount = jsonMoney(body, "amount");
  std::string category = trim(jsonStr(body, "category"));
  std::string description = jsonStr(body, "description");
  std::string method = jsonStr(body, "method");
  std::string spentOn = jsonStr(body, "spent_on");

  if (amount <= 0) throw ApiError(400, "Enter the amount spent.");
  if (category.empty()) throw ApiError(400, "Choose what the money was spent on.");
  checkLength(category, kMaxName, "category");
  checkLength(trim(description), kMaxNote, "description");
  if (method != "drawer" && method != "momo" && method != "other") method = "drawer";
  if (spentOn.empty()) spentOn = todayStr();
  // The parsed day replaces the typed text, so the later comparison with todayStr works on one
  // form; it compares text and relies on days that sort by date.
  auto day = parseDay(spentOn);
  if (!day) throw ApiError(400, "Invalid date.");
  spentOn = *day;
  // A cashier only pays out of their own drawer, today.
  if (!IsAdmin(user)) {
    // This runs after the date check, so a malformed spent_on is refused for a cashier too, even
    // though the value is then replaced.
    method = "drawer";
    spentOn = todayStr();
  }
  // Every list and report ends today: a later day would count nowhere, while
  // a drawer pay-out already lowered the shift's cash.
  if (spentOn > todayStr()) throw ApiError(400, "The date cannot be after today.");

  int64_t id = withTx(*ctx.db, [&](Tx& tx) {
    json shift = nullptr;
    if (method == "drawer") {
      // A cashier without an open shift is refused; an admin may go on, and the expense is then
      // stored with a null shift_id.
      if (auto open = openShiftID(tx, user->id)) {
        shift = *open;
      } else if (!IsAdmin(user)) {
        throw ApiError(409, "Start your shift before paying money out of the drawer.");
      }
    }
    int64_t newId = tx.insert(
        "INSERT INTO expenses(spent_on, category, description, amount, method, shift_id, "
        "user_id, created_at) VALUES(?,?,?,?,?,?,?,?)",
        {spentOn, category, nullStr(description), amount, method, shift, user->id, nowStr()});
    audit(tx, user, "expense.create", newId, "expense",
          {{"amount", amount},
           {"category", category},
           {"method", method},
           {"description", nullStr(description)}});
    return newId;
  });
  return json{{"id", id}};
}

Reply deleteExpense(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  withTx(*ctx.db, [&](Tx& tx) {
    // An entry already deleted does not match, so a second delete stops here and the first
    // deleted_at and deleted_by are kept. The row read here also gives the audit entry the amount,
    // category and description.
    json was = tx.queryMap(
        "SELECT amount, category, description FROM expenses WHERE id = ? AND deleted_at IS NULL",
        {id});
    tx.exec("UPDATE expenses SET deleted_at = ?, deleted_by = ? WHERE id = ?",
            {nowStr(), user->id, id});
    audit(tx, user, "expense.delete", id, "expense", was);
  });
  return {};
}

}  // namespace zemora
