#include "online/batch.h"

#include <algorithm>
#include <vector>

#include "store/settings.h"
#include "util/text.h"

namespace zemora {

namespace {

const char* kSaleColumns =
    "id, receipt_no, created_at, user_id, COALESCE(customer_name,''), subtotal, discount, total, "
    "cost_total, paid_cash, paid_momo, paid_card, paid_credit, amount_given, change_given, "
    "COALESCE(momo_ref,''), COALESCE(note,''), status, COALESCE(voided_at,''), "
    "COALESCE(voided_by,0), COALESCE(void_reason,'') FROM sales ";

json saleOf(const Row& r) {
  return {
      {"id", r.integer(0)},
      {"receipt_no", r.integer(1)},
      {"created_at", r.text(2)},
      {"user_id", r.integer(3)},
      {"customer_name", r.text(4)},
      {"subtotal", r.integer(5)},
      {"discount", r.integer(6)},
      {"total", r.integer(7)},
      {"cost_total", r.integer(8)},
      {"paid_cash", r.integer(9)},
      {"paid_momo", r.integer(10)},
      {"paid_card", r.integer(11)},
      {"paid_credit", r.integer(12)},
      {"amount_given", r.integer(13)},
      {"change_given", r.integer(14)},
      {"momo_ref", r.text(15)},
      {"note", r.text(16)},
      {"status", r.text(17)},
      {"voided_at", r.text(18)},
      {"voided_by", r.integer(19)},
      {"void_reason", r.text(20)},
      {"items", json::array()},
  };
}

}  // namespace

int64_t voidCursor(Querier& q, const std::string& cursor) {
  size_t bar = cursor.find('|');
  if (bar == std::string::npos) return std::max<int64_t>(parseInt64(cursor).value_or(0), 0);
  // Written by earlier versions: the cancellation time and sale id of the
  // last cancellation sent. What was cancelled after that sale's entry has
  // not gone out, whatever its time and id.
  std::string at = cursor.substr(0, bar);
  int64_t saleId = parseInt64(cursor.substr(bar + 1)).value_or(0);
  if (int64_t entry = q.queryInt(
          "SELECT max(id) FROM audit_log WHERE action = 'sale.void' AND entity_id = ?", {saleId}))
    return entry;
  return q.queryInt(
      "SELECT max(a.id) FROM audit_log a JOIN sales s ON s.id = a.entity_id "
      "WHERE a.action = 'sale.void' AND s.voided_at < ?",
      {at});
}

OnlineBatch onlineNext(Querier& q) {
  OnlineBatch b;
  std::string epoch = setting(q, "online_epoch");
  int64_t upto = parseInt64(setting(q, "online_upto")).value_or(0);
  // Read before the sales: a sale read afterwards as cancelled has its entry
  // above this mark, and one cancelled later is found by the next batch.
  int64_t newest = q.queryInt("SELECT max(id) FROM audit_log");
  int64_t since = voidCursor(q, setting(q, "online_voids_since"));
  b.upto = upto;

  // Cancellations of sales the service already holds come first, in the
  // order they were made; the cursor only passes what went out.
  std::vector<int64_t> cancelled;
  int64_t lastEntry = since;
  q.each(
      "SELECT id, entity_id FROM audit_log WHERE id > ? AND id <= ? AND action = 'sale.void' "
      "AND entity_id <= ? ORDER BY id LIMIT ?",
      {since, newest, upto, kOnlineBatch}, [&](const Row& r) {
        lastEntry = r.integer(0);
        cancelled.push_back(r.integer(1));
      });
  bool full = cancelled.size() >= size_t(kOnlineBatch);
  // With room to spare every entry up to `newest` is accounted for: the
  // cancellations above, and the new sales below carry their status.
  b.voidsSince = std::to_string(full ? lastEntry : std::max(newest, since));

  json sales = json::array();
  if (!full) {
    q.each(std::string("SELECT ") + kSaleColumns + "WHERE id > ? ORDER BY id LIMIT ?",
           {upto, kOnlineBatch - int64_t(cancelled.size())},
           [&](const Row& r) { sales.push_back(saleOf(r)); });
    if (!sales.empty()) b.upto = sales.back()["id"].get<int64_t>();
  }
  for (int64_t id : cancelled)
    q.each(std::string("SELECT ") + kSaleColumns + "WHERE id = ? AND status = 'voided'", {id},
           [&](const Row& r) { sales.push_back(saleOf(r)); });

  for (auto& s : sales) {
    q.each(
        "SELECT name, qty, unit_price, unit_cost, line_total FROM sale_items "
        "WHERE sale_id = ? ORDER BY id",
        {s["id"]}, [&](const Row& r) {
          s["items"].push_back({{"name", r.text(0)},
                                {"qty", r.integer(1)},
                                {"unit_price", r.integer(2)},
                                {"unit_cost", r.integer(3)},
                                {"line_total", r.integer(4)}});
        });
  }

  json users = json::array();
  q.each("SELECT id, full_name FROM users ORDER BY id", {}, [&](const Row& r) {
    users.push_back({{"id", r.integer(0)}, {"name", r.text(1)}});
  });

  b.count = sales.size();
  b.payload = {{"epoch", epoch},
               {"shop", setting(q, "shop_name")},
               {"users", std::move(users)},
               {"sales", std::move(sales)}};
  return b;
}

}  // namespace zemora
