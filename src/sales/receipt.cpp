/*
 * Assembles a receipt from the stored sale, its lines and the shop settings, then turns it into
 * JSON with a fixed key order. buildReceipt reads the sale row first, since its credit and
 * customer decide whether a balance is looked up. Settings come from the caller or are read on the
 * spot, so a later reprint shows the shop details of that moment, not those of the sale.
 */
#include "sales/receipt.h"

#include <ctime>

#include "store/clock.h"
#include "store/settings.h"
#include "util/error.h"
#include "util/money_text.h"
#include "util/text.h"

namespace zemora {
namespace {

// Indexed by tm_wday, which counts from Sunday as 0.
const char* const kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
// Indexed by tm_mon, which counts from January as 0.
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// For columns that may be NULL, which the receipt shows as empty text.
std::string textOr(const Row& r, int i) {
  return r.isNull(i) ? std::string() : r.text(i);
}

// A missing or non-text setting gives empty text, so an unset shop detail never stops a receipt.
std::string str(const json& all, const char* key) {
  auto it = all.find(key);
  return it != all.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void to_json(ordered_json& j, const ReceiptItem& it) {
  j = ordered_json::object();
  j["name"] = it.name;
  j["qty"] = it.qty;
  j["unit_price"] = it.unitPrice;
  j["line_total"] = it.lineTotal;
}

// ordered_json writes keys in the order they were inserted, so moving a line here changes the
// output. The items go through the ReceiptItem overload above.
void to_json(ordered_json& j, const Receipt& r) {
  j = ordered_json::object();
  j["sale_id"] = r.saleId;
  j["shop_name"] = r.shopName;
  j["address"] = r.address;
  j["phone"] = r.phone;
  j["tin"] = r.tin;
  j["receipt_no"] = r.receiptNo;
  j["date"] = r.date;
  j["served_by"] = r.servedBy;
  j["customer"] = r.customer;
  j["items"] = r.items;
  j["subtotal"] = r.subtotal;
  j["discount"] = r.discount;
  j["total"] = r.total;
  j["cash"] = r.cash;
  j["momo"] = r.momo;
  j["card"] = r.card;
  j["credit"] = r.credit;
  j["amount_given"] = r.amountGiven;
  j["change"] = r.change;
  j["momo_ref"] = r.momoRef;
  j["amount_words"] = r.amountWords;
  j["tax_note"] = r.taxNote;
  j["footer"] = r.footer;
  j["credit_line"] = r.creditLine;
  j["currency"] = r.currency;
  j["status"] = r.status;
  j["print_count"] = r.printCount;
  j["width"] = r.width;
  j["customer_owes"] = r.customerOwes;
}

std::string receiptDate(const std::string& stored) {
  auto t = parseLocalTime(stored);
  if (!t) return stored;
  std::time_t tt = Clock::to_time_t(*t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // Hours 0 and 12 both show as 12, and 13 shows as 1; AM or PM is chosen from the 24-hour value.
  int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  return strf("%s, %02d-%s-%04d %d:%02d:%02d %s", kWeekdays[tm.tm_wday], tm.tm_mday,
              kMonths[tm.tm_mon], tm.tm_year + 1900, hour, tm.tm_min, tm.tm_sec,
              tm.tm_hour < 12 ? "AM" : "PM");
}

// Values out of range fall back instead of being clamped: "80" gives 48, not 64.
int receiptWidth(const std::string& setting) {
  auto w = parseInt64(setting);
  if (!w || *w < 24 || *w > 64) return 48;
  return static_cast<int>(*w);
}

Receipt buildReceipt(Querier& q, int64_t saleId) {
  return buildReceipt(q, saleId, settings(q));
}

// Fields are read by column position, so a change to either SELECT must be matched in the
// row.integer and row.text calls below it.
Receipt buildReceipt(Querier& q, int64_t saleId, const json& all) {
  Receipt r;
  r.saleId = saleId;
  bool found = false;
  int64_t customerId = 0;
  q.each(
      "SELECT s.receipt_no, s.created_at, u.full_name, s.customer_name, s.subtotal, s.discount, "
      "s.total, s.paid_cash, s.paid_momo, s.paid_card, s.paid_credit, s.amount_given, "
      "s.change_given, s.momo_ref, s.status, s.print_count, s.customer_id "
      "FROM sales s JOIN users u ON u.id = s.user_id WHERE s.id = ?",
      {saleId}, [&](const Row& row) {
        found = true;
        r.receiptNo = row.integer(0);
        r.date = receiptDate(row.text(1));
        r.servedBy = row.text(2);
        r.customer = textOr(row, 3);
        r.subtotal = row.integer(4);
        r.discount = row.integer(5);
        r.total = row.integer(6);
        r.cash = row.integer(7);
        r.momo = row.integer(8);
        r.card = row.integer(9);
        r.credit = row.integer(10);
        r.amountGiven = row.integer(11);
        r.change = row.integer(12);
        r.momoRef = textOr(row, 13);
        r.status = row.text(14);
        r.printCount = row.integer(15);
        // 0 stands for a sale without a customer and skips the balance lookup.
        customerId = row.isNull(16) ? 0 : row.integer(16);
      });
  // The inner join on users means a sale whose user row is missing also ends here.
  if (!found) throw NoRows();

  q.each(
      "SELECT name, qty, unit_price, line_total FROM sale_items WHERE sale_id = ? ORDER BY id",
      {saleId}, [&](const Row& row) {
        r.items.push_back(ReceiptItem{row.text(0), row.integer(1), row.integer(2), row.integer(3)});
      });

  // This is the balance at the time of building, not at the time of the sale, so a reprint after a
  // repayment shows the lower debt.
  if (r.credit > 0 && customerId > 0) {
    try {
      r.customerOwes = q.queryInt("SELECT balance FROM customers WHERE id = ?", {customerId});
    } catch (const std::exception&) {
      r.customerOwes = 0;  // the balance line is a courtesy; never fail the receipt for it
    }
  }

  r.shopName = str(all, "shop_name");
  r.address = str(all, "shop_address");
  r.phone = str(all, "shop_phone");
  r.tin = str(all, "shop_tin");
  r.taxNote = str(all, "receipt_tax_note");
  r.footer = str(all, "receipt_footer");
  r.creditLine = str(all, "receipt_credit");
  r.currency = str(all, "currency");
  r.width = receiptWidth(str(all, "receipt_width"));
  // Spells out the total after discount, not the cash handed over.
  r.amountWords = amountInWords(r.total);
  return r;
}

}  // namespace zemora
