/*
 * Serves the shift requests, from opening a drawer to the cash-up and the later look back.
 * openShift and closeShift change rows inside one transaction together with their audit entry,
 * while the other handlers just read. Figures come from shiftSummary at the time of the request;
 * closeShift also writes most of them to the shift row.
 */
#include "till/shifts.h"

#include "api/helpers.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "till/open_shift.h"
#include "till/shift_figures.h"
#include "util/error.h"
#include "util/money.h"
#include "util/text.h"

namespace zemora {
namespace {

// Left joins keep a shift in the result when it has no closer yet. The trailing space lets callers
// append their WHERE clause.
const char* kShiftRow =
    "SELECT s.*, u.full_name AS cashier, c.full_name AS closed_by_name FROM shifts s "
    "LEFT JOIN users u ON u.id = s.user_id LEFT JOIN users c ON c.id = s.closed_by ";

}  // namespace

Reply currentShift(Context& ctx, Request& req, const User* user) {
  Pool& db = *ctx.db;
  auto id = openShiftID(db, user->id);
  // Having no open shift is a normal answer with a null shift, not an error.
  if (!id) return json{{"shift", nullptr}};
  json shift =
      db.queryMap("SELECT id, opened_at, opening_float, status FROM shifts WHERE id = ?", {*id});
  ShiftFigures f = shiftSummary(db, *id);
  // A cashier counts the drawer without being told what it should hold.
  json figures = IsAdmin(user) ? json(f) : cashierFigures(f);
  return json{{"shift", shift}, {"figures", figures}};
}

// A repeated request gets the id of the shift already open: no second row is written, no audit
// entry is made, and the new opening float is not stored.
Reply openShift(Context& ctx, Request& req, const User* user) {
  json body = readJSON(req);
  int64_t openingFloat = jsonMoney(body, "opening_float");
  if (openingFloat < 0) throw ApiError(400, "The starting cash cannot be negative.");
  int64_t id = withTx(*ctx.db, [&](Tx& tx) {
    // One open shift per user: the check and the insert share the write lock.
    if (auto open = openShiftID(tx, user->id)) return *open;
    int64_t newId = tx.insert("INSERT INTO shifts(user_id, opened_at, opening_float) VALUES(?,?,?)",
                              {user->id, nowStr(), openingFloat});
    audit(tx, user, "shift.open", newId, "shift", {{"opening_float", openingFloat}});
    return newId;
  });
  return json{{"id", id}};
}

// Checks run in the order 404, 403, 409, so a stranger to the shift is not told whether it is
// closed. An admin may close another user's shift; closed_by then differs from user_id.
Reply closeShift(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  json body = readJSON(req);
  std::string note = jsonStr(body, "note");
  // Presence is tested apart from the number, because an empty drawer counted as 0 is a valid
  // entry while a missing or null one is not.
  bool counted = body.contains("counted_cash") && !body["counted_cash"].is_null();
  int64_t countedCash = jsonMoney(body, "counted_cash");
  if (!counted || countedCash < 0) {
    throw ApiError(400, "Count the cash in the drawer and enter the amount.");
  }
  checkLength(trim(note), kMaxNote, "note");
  return withTx(*ctx.db, [&](Tx& tx) {
    int64_t owner = 0;
    std::string status;
    bool found = false;
    // The status is read in the transaction that later updates it, so a second close finds
    // "closed" and gets the 409 instead of overwriting the first count.
    tx.each("SELECT user_id, status FROM shifts WHERE id = ?", {id}, [&](const Row& r) {
      owner = r.integer(0);
      status = r.text(1);
      found = true;
    });
    if (!found) throw ApiError(404, "Shift not found");
    if (owner != user->id && !IsAdmin(user)) {
      throw ApiError(403, "You can only close your own shift.");
    }
    if (status != "open") throw ApiError(409, "This shift is already closed.");

    ShiftFigures f = shiftSummary(tx, id);
    // Negative means cash is missing: 540 counted against 550 expected gives -10.
    int64_t variance = moneySub(countedCash, f.expected_cash);
    // Keeps the figures as they stood at the close, next to the count they were compared with.
    tx.exec(
        "UPDATE shifts SET status = 'closed', closed_at = ?, closed_by = ?, counted_cash = ?, "
        "expected_cash = ?, variance = ?, cash_sales = ?, momo_sales = ?, card_sales = ?, "
        "credit_sales = ?, refunds = ?, payouts = ?, collections = ?, sales_count = ?, "
        "close_note = ? WHERE id = ?",
        {nowStr(), user->id, countedCash, f.expected_cash, variance, f.cash_sales, f.momo_sales,
         f.card_sales, f.credit_sales, f.refunds, f.payouts, f.collections, f.sales_count,
         nullStr(note), id});
    audit(tx, user, "shift.close", id, "shift",
          {{"counted", countedCash}, {"expected", f.expected_cash}, {"variance", variance}});
    // Here the full figures go out even to a cashier, since the count has already been entered.
    return json{{"id", id},
                {"counted_cash", countedCash},
                {"expected_cash", f.expected_cash},
                {"variance", variance},
                {"figures", f}};
  });
}

Reply listShifts(Context& ctx, Request& req, const User* user) {
  Pool& db = *ctx.db;
  // The range is half open: a shift opened exactly at r.end falls into the next one.
  DateRange r = dateRange(req);
  // Open shifts are listed whatever their date: the drawer is still live.
  json rows = db.queryMaps(std::string(kShiftRow) +
                               "WHERE (s.opened_at >= ? AND s.opened_at < ?) OR s.status = 'open' "
                               "ORDER BY s.id DESC",
                           {r.start, r.end});
  for (auto& row : rows) {
    // Other rows already carry the figures stored at their close, so a live sum is added to open
    // ones alone.
    if (row["status"] != "open") continue;
    try {
      row["live"] = shiftSummary(db, row["id"].get<int64_t>());
    } catch (const std::exception&) {
      // The list is still worth answering without this shift's figures.
    }
  }
  return rows;
}

Reply getShift(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  Pool& db = *ctx.db;
  json shift = db.queryMap(std::string(kShiftRow) + "WHERE s.id = ?", {id});
  // Computed afresh for a closed shift too, so it may be compared with the values stored in the
  // shift row.
  json figures = shiftSummary(db, id);
  json sales = db.queryMaps(
      "SELECT id, receipt_no, created_at, total, paid_cash, paid_momo, paid_card, paid_credit, "
      "status FROM sales WHERE shift_id = ? ORDER BY id",
      {id});
  // The same filter as the payouts sum in shiftSummary; if one changes the other must follow, or
  // the list no longer adds up to the figure.
  json payouts = db.queryMaps(
      "SELECT id, spent_on, category, description, amount FROM expenses "
      "WHERE shift_id = ? AND method = 'drawer' AND deleted_at IS NULL ORDER BY id",
      {id});
  // Selected by the shift that booked the void, so a sale listed here may be missing from the
  // sales above. Voids without a cash part add nothing to the refunds figure and are left out.
  json refunds = db.queryMaps(
      "SELECT id, receipt_no, voided_at, paid_cash, void_reason FROM sales "
      "WHERE status = 'voided' AND void_shift_id = ? AND paid_cash > 0 ORDER BY id",
      {id});
  return json{{"shift", shift},
              {"figures", figures},
              {"sales", sales},
              {"payouts", payouts},
              {"refunds", refunds}};
}

}  // namespace zemora
