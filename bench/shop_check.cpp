// The rules a generated shop must follow, each one a query that counts the
// rows breaking it.
#include "five_year_shop.h"
#include "store/db.h"
#include "store/open.h"
#include "till/shift_figures.h"

namespace zemora::bench {

// Runs every rule even after one has failed, so a single call lists all the faults. The rules in
// SQL come first; the shift figures come last, because they are recomputed through shiftSummary,
// one shift at a time.
std::vector<std::string> checkShop(const std::string& dbPath) {
  std::vector<std::string> faults;
  Pool db(sqliteURI(dbPath), "PRAGMA foreign_keys=ON;");
  // Each query must return one number, the count of offending rows. Zero adds nothing; otherwise
  // the fault reads as the rule's name and the count.
  auto none = [&](const std::string& what, const std::string& sql) {
    int64_t n = db.queryInt(sql);
    if (n != 0) faults.push_back(what + ": " + std::to_string(n));
  };
  if (db.queryText("PRAGMA quick_check").value_or("") != "ok") faults.push_back("quick_check");
  none("foreign keys", "SELECT count(*) FROM pragma_foreign_key_check");
  // The left join keeps products that have no movements at all; their stock must then be 0.
  none("stock differs from its movements",
       "SELECT count(*) FROM products p LEFT JOIN (SELECT product_id, sum(qty) AS q FROM "
       "stock_movements GROUP BY product_id) m ON m.product_id = p.id "
       "WHERE p.stock <> COALESCE(m.q, 0)");
  // Follows each product's movements in id order, starting from 0: +12 must leave 12, and a
  // following -2 must leave 10. Movements must therefore be inserted in the order they happen.
  none("balance_after out of step",
       "SELECT count(*) FROM (SELECT qty, balance_after, lag(balance_after, 1, 0) OVER "
       "(PARTITION BY product_id ORDER BY id) AS prev FROM stock_movements) "
       "WHERE prev + qty <> balance_after");
  none("movement of 0", "SELECT count(*) FROM stock_movements WHERE qty = 0");
  // A voided sale drops out of the debt by its status. With 500 sold on credit and 200 paid back,
  // the balance must be 300.
  none("customer balance differs from the ledger",
       "SELECT count(*) FROM customers c "
       "LEFT JOIN (SELECT customer_id, sum(paid_credit) AS owed FROM sales "
       "WHERE status = 'completed' GROUP BY customer_id) s ON s.customer_id = c.id "
       "LEFT JOIN (SELECT customer_id, sum(amount) AS paid FROM customer_payments "
       "GROUP BY customer_id) p ON p.customer_id = c.id "
       "WHERE c.balance <> COALESCE(s.owed, 0) - COALESCE(p.paid, 0)");
  none("payment above the balance at the time",
       "SELECT count(*) FROM audit_log WHERE action = 'customer.payment' AND "
       "json_extract(details, '$.balance_after') < 0");
  // The inner join passes over sales that have no lines; the next rule finds those.
  none("sale sums differ from its lines",
       "SELECT count(*) FROM sales s JOIN (SELECT sale_id, sum(line_total) AS t, "
       "sum(qty * unit_cost) AS c FROM sale_items GROUP BY sale_id) i ON i.sale_id = s.id "
       "WHERE s.subtotal <> i.t OR s.cost_total <> i.c");
  none("sale without lines",
       "SELECT count(*) FROM sales WHERE id NOT IN (SELECT sale_id FROM sale_items)");
  // Compared in pieces: two packs of 12 need sale movements that sum to -24. A sale with no
  // movement gives NULL and counts as a fault.
  none("sale movements differ from the lines",
       "SELECT count(*) FROM (SELECT sale_id, sum(qty * pack_qty) AS pcs FROM sale_items "
       "GROUP BY sale_id) i LEFT JOIN (SELECT ref_id, sum(qty) AS q FROM stock_movements "
       "WHERE kind = 'sale' AND ref_type = 'sale' GROUP BY ref_id) m ON m.ref_id = i.sale_id "
       "WHERE m.q IS NULL OR m.q <> -i.pcs");
  // The full join catches both sides, a voided sale with nothing put back and a void movement
  // whose sale isn't voided. IS NOT treats a NULL on one side as a difference.
  none("void movements differ from the lines",
       "SELECT count(*) FROM (SELECT i.sale_id, sum(i.qty * i.pack_qty) AS pcs FROM sale_items i "
       "JOIN sales s ON s.id = i.sale_id AND s.status = 'voided' GROUP BY i.sale_id) v "
       "FULL JOIN (SELECT ref_id, sum(qty) AS q FROM stock_movements WHERE kind = 'void' "
       "GROUP BY ref_id) m ON m.ref_id = v.sale_id WHERE v.pcs IS NOT m.q");
  none("void columns",
       "SELECT count(*) FROM sales WHERE (status = 'voided') <> (voided_at IS NOT NULL AND "
       "voided_by IS NOT NULL AND void_reason IS NOT NULL AND void_shift_id IS NOT NULL)");
  none("receipt numbers", "SELECT count(*) FROM sales WHERE receipt_no <> id");
  none("delivery totals",
       "SELECT count(*) FROM deliveries d JOIN (SELECT delivery_id, sum(qty * unit_cost) AS c "
       "FROM delivery_items GROUP BY delivery_id) i ON i.delivery_id = d.id "
       "WHERE d.total_cost <> i.c");
  none("oversold without an audit entry",
       "SELECT count(DISTINCT ref_id) FROM stock_movements WHERE kind = 'sale' AND "
       "balance_after < 0 AND ref_id NOT IN "
       "(SELECT entity_id FROM audit_log WHERE action = 'sale.oversold')");
  none("sales outside their shift",
       "SELECT count(*) FROM sales s JOIN shifts h ON h.id = s.shift_id WHERE s.created_at < "
       "h.opened_at OR (h.closed_at IS NOT NULL AND s.created_at > h.closed_at)");
  none("voids after their shift closed",
       "SELECT count(*) FROM sales s JOIN shifts h ON h.id = s.void_shift_id WHERE "
       "h.closed_at IS NOT NULL AND s.voided_at > h.closed_at");
  none("more than one open shift per user",
       "SELECT count(*) FROM (SELECT user_id FROM shifts WHERE status = 'open' GROUP BY user_id "
       "HAVING count(*) > 1)");
  // Times are compared as text. A shift opened on the last day passes, because a full timestamp
  // sorts after the bare date it begins with.
  none("a shift open before the last day",
       "SELECT count(*) FROM shifts WHERE status = 'open' AND opened_at < "
       "(SELECT substr(max(created_at), 1, 10) FROM sales)");

  // Every closed shift's snapshot is what the cash-up computes now.
  std::vector<int64_t> closed;
  // The ids are gathered first, so this query has ended before the loop runs its own.
  db.each("SELECT id FROM shifts WHERE status = 'closed'", {},
          [&](const Row& r) { closed.push_back(r.integer(0)); });
  int64_t off = 0;
  for (int64_t id : closed) {
    ShiftFigures f = shiftSummary(db, id);
    json s = db.queryMap("SELECT * FROM shifts WHERE id = ?", {id});
    // A shift counts once however many of its figures differ. The variance is tested against the
    // recomputed expected cash, not the stored one.
    if (s["expected_cash"] != f.expected_cash || s["cash_sales"] != f.cash_sales ||
        s["momo_sales"] != f.momo_sales || s["card_sales"] != f.card_sales ||
        s["credit_sales"] != f.credit_sales || s["refunds"] != f.refunds ||
        s["payouts"] != f.payouts || s["collections"] != f.collections ||
        s["sales_count"] != f.sales_count ||
        s["variance"].get<int64_t>() != s["counted_cash"].get<int64_t>() - f.expected_cash)
      ++off;
  }
  if (off) faults.push_back("shift snapshots differ from the cash-up: " + std::to_string(off));
  return faults;
}

}  // namespace zemora::bench
