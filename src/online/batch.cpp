#include "online/batch.h"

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

OnlineBatch onlineNext(querier& q) {
  OnlineBatch b;
  std::string epoch = setting(q, "online_epoch");
  int64_t upto = parseInt64(setting(q, "online_upto")).value_or(0);
  std::string cursor = setting(q, "online_voids_since");
  b.upto = upto;
  b.voidsSince = cursor;

  json sales = json::array();
  q.each(std::string("SELECT ") + kSaleColumns + "WHERE id > ? ORDER BY id LIMIT ?",
         {upto, kOnlineBatch}, [&](const Row& r) { sales.push_back(saleOf(r)); });
  if (!sales.empty()) b.upto = sales.back()["id"].get<int64_t>();

  if (sales.size() < size_t(kOnlineBatch)) {
    size_t bar = cursor.find('|');
    std::string since = cursor.substr(0, bar);
    int64_t sinceId = bar == std::string::npos ? 0 : parseInt64(cursor.substr(bar + 1)).value_or(0);
    int64_t room = kOnlineBatch - int64_t(sales.size());
    std::string lastAt;
    int64_t lastId = 0;
    q.each(std::string("SELECT ") + kSaleColumns +
               "WHERE status = 'voided' AND id <= ? AND "
               "(voided_at > ? OR (voided_at = ? AND id > ?)) "
               "ORDER BY voided_at, id LIMIT ?",
           {upto, since, since, sinceId, room}, [&](const Row& r) {
             sales.push_back(saleOf(r));
             lastAt = r.text(18);
             lastId = r.integer(0);
           });
    if (lastId != 0) b.voidsSince = lastAt + "|" + std::to_string(lastId);
  }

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
