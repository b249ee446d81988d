/*
 * Cancels a completed sale by undoing its effects rather than deleting it: the row is marked
 * voided, the pieces go back to stock, and the customer's credit is taken off. All of this and the
 * audit entry share one transaction, so a failure leaves the sale completed. The online nudge and
 * the answer follow the commit, and the answer is read afresh so that it shows the voided state.
 */
#include "sales/void_sale.h"

#include <optional>

#include "api/helpers.h"
#include "catalogue/stock_move.h"
#include "sales/lookup.h"
#include "store/audit.h"
#include "store/clock.h"
#include "store/context.h"
#include "till/open_shift.h"
#include "util/error.h"
#include "util/money.h"
#include "util/text.h"

namespace zemora {
namespace {

// The shift that pays the refund: the sale's own shift while it is open,
// else the admin's open shift, else anybody's newest open shift, else none.
std::optional<int64_t> refundShift(Tx& tx, std::optional<int64_t> saleShift, int64_t adminId) {
  // The sale's shift is used only while still open, so a closed shift does not receive a refund
  // afterwards.
  if (saleShift &&
      tx.queryInt("SELECT count(*) FROM shifts WHERE id = ? AND status = 'open'", {*saleShift}) > 0)
    return saleShift;
  if (auto own = openShiftID(tx, adminId)) return own;
  std::optional<int64_t> any;
  tx.each("SELECT id FROM shifts WHERE status = 'open' ORDER BY id DESC LIMIT 1", {},
          [&](const Row& r) { any = r.integer(0); });
  return any;
}

// One sold line as stored: qty and unitCost are per unit sold, and packQty is the pieces in a
// unit.
struct VoidLine {
  int64_t productId, qty, unitCost, packQty;
};

}  // namespace

Reply voidSale(Context& ctx, NudgeQueue& online, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  json body = readJSON(req);
  std::string reason = trim(jsonStr(body, "reason"));
  // Counted in bytes after trimming, so spaces alone do not pass as a reason.
  if (reason.size() < 3) throw ApiError(400, "Write the reason for cancelling this sale.");
  checkLength(reason, kMaxNote, "reason");

  withTx(*ctx.db, [&](Tx& tx) {
    bool found = false;
    std::string status;
    int64_t receiptNo = 0, total = 0, credit = 0, customerId = 0;
    std::optional<int64_t> saleShift;
    tx.each(
        "SELECT status, receipt_no, total, paid_credit, customer_id, shift_id FROM sales "
        "WHERE id = ?",
        {id}, [&](const Row& r) {
          found = true;
          status = r.text(0);
          receiptNo = r.integer(1);
          total = r.integer(2);
          credit = r.integer(3);
          customerId = r.isNull(4) ? 0 : r.integer(4);
          if (!r.isNull(5)) saleShift = r.integer(5);
        });
    if (!found) throw ApiError(404, "Sale not found");
    // Read inside the transaction that changes it; without this check a second cancellation would
    // return the stock and credit twice.
    if (status != "completed") throw ApiError(409, "This sale was already cancelled.");

    // With no open shift at all, void_shift_id is stored as null and the cancellation still goes
    // through.
    std::optional<int64_t> shift = refundShift(tx, saleShift, user->id);
    tx.exec(
        "UPDATE sales SET status = 'voided', voided_at = ?, voided_by = ?, void_reason = ?, "
        "void_shift_id = ? WHERE id = ?",
        {nowStr(), user->id, reason, shift ? json(*shift) : json(nullptr), id});

    // Lines are collected first, so the stock writes begin only after this read has finished.
    std::vector<VoidLine> lines;
    tx.each(
        "SELECT product_id, qty, unit_cost, pack_qty FROM sale_items WHERE sale_id = ? "
        "ORDER BY id",
        {id}, [&](const Row& r) {
          lines.push_back({r.integer(0), r.integer(1), r.integer(2), r.integer(3)});
        });
    std::string note = strf("Receipt %lld cancelled", static_cast<long long>(receiptNo));
    for (const VoidLine& l : lines) {
      // A stored pack size of 0 or less counts as a single piece, which also keeps the division
      // below from dividing by zero.
      int64_t size = l.packQty > 0 ? l.packQty : 1;
      // Reverses the sale's movement: 2 packs of 12 with a unit cost of 3000 return 24 pieces at
      // 250 each. The division is exact for costs stored as piece cost times pack size.
      moveStock(tx, StockMove{l.productId, moneyMul(l.qty, size), "void", l.unitCost / size, "sale",
                              id, user->id, note});
    }

    // Only the credit part is taken off what the customer owes. If the customer's row is gone, the
    // cancellation continues without this step.
    if (credit > 0 && customerId > 0) {
      std::optional<int64_t> balance;
      tx.each("SELECT balance FROM customers WHERE id = ?", {customerId},
              [&](const Row& r) { balance = r.integer(0); });
      if (balance)
        tx.exec("UPDATE customers SET balance = ? WHERE id = ?",
                {moneySub(*balance, credit), customerId});
    }
    audit(tx, user, "sale.void", id, "sale",
          {{"receipt_no", receiptNo}, {"total", total}, {"reason", reason}});
  });

  online.tryPush("sale");
  return saleView(ctx, req, user, id);
}

}  // namespace zemora
