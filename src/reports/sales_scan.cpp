#include "reports/sales_scan.h"

#include <algorithm>

#include "util/money.h"

namespace zemora {

void eachSale(Querier& q, const std::string& start, const std::string& end,
              const std::function<void(const SaleRow&)>& fn) {
  // Every column comes from the index sales_period, so the table itself is
  // never read.
  SaleRow s;
  q.each(
      "SELECT id, created_at, status, user_id, subtotal, discount, total, cost_total, paid_cash, "
      "paid_momo, paid_card, paid_credit FROM sales WHERE created_at >= ? AND created_at < ? "
      "ORDER BY created_at",
      {start, end}, [&](const Row& r) {
        s.id = r.integer(0);
        s.createdAt = r.textView(1);
        s.completed = r.textView(2) == "completed";
        s.userId = r.integer(3);
        s.subtotal = r.integer(4);
        s.discount = r.integer(5);
        s.total = r.integer(6);
        s.cost = r.integer(7);
        s.cash = r.integer(8);
        s.momo = r.integer(9);
        s.card = r.integer(10);
        s.credit = r.integer(11);
        fn(s);
      });
}

LineSpan spanOf(Querier& q, const std::string& start, const std::string& end) {
  LineSpan span(start, end);
  q.each("SELECT id, status FROM sales WHERE created_at >= ? AND created_at < ?", {start, end},
         [&](const Row& r) { span.add(r.integer(0), r.textView(1) == "completed"); });
  return span;
}

void LineSpan::add(int64_t saleId, bool completed) {
  lo_ = std::min(lo_, saleId);
  hi_ = std::max(hi_, saleId);
  ++seen_;
  if (!completed) skip_.push_back(saleId);
  ready_ = false;
}

// When the window's sales fill their id range there is nothing more to
// skip; otherwise the range holds sales of other times, which are looked up.
void LineSpan::findStrays(Querier& q) {
  if (ready_) return;
  ready_ = true;
  if (seen_ == 0) return;
  if (static_cast<uint64_t>(hi_) - static_cast<uint64_t>(lo_) + 1 != static_cast<uint64_t>(seen_))
    q.each(
        "SELECT id FROM sales WHERE id BETWEEN ? AND ? AND NOT (created_at >= ? AND "
        "created_at < ?)",
        {lo_, hi_, start_, end_}, [&](const Row& r) { skip_.push_back(r.integer(0)); });
  std::sort(skip_.begin(), skip_.end());
  skip_.erase(std::unique(skip_.begin(), skip_.end()), skip_.end());
}

void LineSpan::eachLine(Querier& q, const std::function<void(const SaleLine&)>& fn) {
  findStrays(q);
  if (seen_ == 0) return;
  auto next = skip_.begin();  // the lines come in sale id order, and so do the skipped ids
  SaleLine l;
  q.each(
      "SELECT sale_id, product_id, qty, pack_qty, line_total, unit_cost FROM sale_items "
      "WHERE sale_id BETWEEN ? AND ? ORDER BY sale_id",
      {lo_, hi_}, [&](const Row& r) {
        l.saleId = r.integer(0);
        while (next != skip_.end() && *next < l.saleId) ++next;
        if (next != skip_.end() && *next == l.saleId) return;
        l.productId = r.integer(1);
        l.qty = r.integer(2);
        l.packQty = r.integer(3);
        l.lineTotal = r.integer(4);
        l.unitCost = r.integer(5);
        fn(l);
      });
}

int64_t LineSpan::sumQty(Querier& q) {
  findStrays(q);
  if (seen_ == 0) return 0;
  // SQLite's sum() refuses to overflow, so both sums are checked.
  int64_t all =
      q.queryInt("SELECT sum(qty) FROM sale_items WHERE sale_id BETWEEN ? AND ?", {lo_, hi_});
  if (skip_.empty()) return all;
  json ids = skip_;
  int64_t skipped = q.queryInt(
      "SELECT sum(qty) FROM sale_items WHERE sale_id IN (SELECT value FROM json_each(?))",
      {ids.dump()});
  return moneySub(all, skipped);
}

}  // namespace zemora
