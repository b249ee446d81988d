/*
 * Reads sales back, either as a filtered list or as one sale with its lines and receipt. Both
 * paths decide by admin status which rows and which cost columns leave the server. The list builds
 * its SQL piece by piece, and each piece with a placeholder pushes its argument at once, because
 * arguments are matched by position.
 */
#include "sales/lookup.h"

#include "api/helpers.h"
#include "sales/answer.h"
#include "sales/receipt.h"
#include "store/context.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {
namespace {

// Applied after sorting by newest id, so a long period loses its oldest sales.
constexpr int kListCap = 2000;

}  // namespace

Reply listSales(Context& ctx, Request& req, const User* user) {
  DateRange range = dateRange(req);
  bool admin = IsAdmin(user);
  std::string sql =
      "SELECT s.id, s.receipt_no, s.created_at, s.user_id, u.full_name AS cashier, "
      "s.customer_name, s.subtotal, s.discount, s.total, s.paid_cash, s.paid_momo, s.paid_card, "
      "s.paid_credit, s.amount_given, s.change_given, s.status, s.void_reason, s.print_count, "
      "(SELECT COALESCE(SUM(i.qty), 0) FROM sale_items i WHERE i.sale_id = s.id) AS items";
  // Added before the FROM clause, so for other users the cost is never even selected.
  if (admin) sql += ", s.cost_total, s.total - s.cost_total AS profit";
  sql +=
      " FROM sales s JOIN users u ON u.id = s.user_id "
      "WHERE s.created_at >= ? AND s.created_at < ?";
  // The period is half open: a sale exactly at range.end belongs to the next one.
  Args args = {range.start, range.end};

  // For users who are not admins the "user_id" parameter is ignored rather than refused.
  if (!admin) {
    sql += " AND s.user_id = ?";
    args.push_back(user->id);
  } else if (int64_t seller = qInt(req, "user_id", 0); seller > 0) {
    sql += " AND s.user_id = ?";
    args.push_back(seller);
  }

  std::string status = req.query("status");
  // An unknown status or payment method adds no condition, so the list stays unfiltered.
  if (status == "completed" || status == "voided") {
    sql += " AND s.status = ?";
    args.push_back(status);
  }

  std::string method = req.query("method");
  // A sale paid partly in cash and partly by MoMo appears under both methods.
  if (method == "cash") sql += " AND s.paid_cash > 0";
  if (method == "momo") sql += " AND s.paid_momo > 0";
  if (method == "card") sql += " AND s.paid_card > 0";
  if (method == "credit") sql += " AND s.paid_credit > 0";

  std::string q = trim(req.query("q"));
  // A receipt number must match in full, while customer and item names match on any part.
  if (!q.empty()) {
    std::string like = "%" + q + "%";
    sql +=
        " AND (CAST(s.receipt_no AS TEXT) = ? OR s.customer_name LIKE ? OR EXISTS "
        "(SELECT 1 FROM sale_items i WHERE i.sale_id = s.id AND i.name LIKE ?))";
    args.push_back(q);
    args.push_back(like);
    args.push_back(like);
  }
  sql += " ORDER BY s.id DESC LIMIT " + std::to_string(kListCap);

  json rows = ctx.db->queryMaps(sql, args);
  return json{{"from", range.firstDay}, {"to", range.lastDay}, {"sales", std::move(rows)}};
}

// Shared by getSale and the answer to a cancelled sale, so both show the same fields.
Reply saleView(Context& ctx, Request& req, const User* user, int64_t id) {
  Pool& db = *ctx.db;
  bool admin = IsAdmin(user);
  json sale;
  try {
    sale = db.queryMap(
        "SELECT s.*, u.full_name AS cashier, v.full_name AS voided_by_name "
        "FROM sales s JOIN users u ON u.id = s.user_id LEFT JOIN users v ON v.id = s.voided_by "
        "WHERE s.id = ?",
        {id});
  } catch (const NoRows&) {
    throw ApiError(404, "Sale not found");
  }
  if (!admin) {
    if (sale["user_id"] != user->id) throw ApiError(403, "You can only open your own sales.");
    // The query takes every column of `sales`, so any further cost column added to that table must
    // be erased here too.
    sale.erase("cost_total");
  }
  std::string cols = "id, product_id, name, qty, unit_price, line_total, pack_id, pack_qty";
  // Two units sold for 3600 with a unit cost of 1500 give 600. Line profits leave out the bill's
  // discount, which the list's profit does subtract.
  if (admin) cols += ", unit_cost, line_total - qty * unit_cost AS profit";
  json items =
      db.queryMaps("SELECT " + cols + " FROM sale_items WHERE sale_id = ? ORDER BY id", {id});
  Receipt receipt = buildReceipt(db, id);
  return replyWithReceipt(req, {{"sale", std::move(sale)}, {"items", std::move(items)}}, receipt);
}

Reply getSale(Context& ctx, Request& req, const User* user) {
  return saleView(ctx, req, user, pathID(req, "id"));
}

}  // namespace zemora
