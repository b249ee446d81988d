// The receipt of a sale, built on demand from the stored sale and the shop
// settings; it is never stored. Its JSON keys keep the order of the fields.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "store/db.h"

namespace zemora {

using ordered_json = nlohmann::ordered_json;

struct ReceiptItem {
  std::string name;
  int64_t qty = 0;
  int64_t unitPrice = 0;
  int64_t lineTotal = 0;
};

struct Receipt {
  int64_t saleId = 0;
  std::string shopName, address, phone, tin;
  int64_t receiptNo = 0;
  std::string date;
  std::string servedBy;
  std::string customer;
  std::vector<ReceiptItem> items;
  int64_t subtotal = 0, discount = 0, total = 0;
  int64_t cash = 0, momo = 0, card = 0, credit = 0;
  int64_t amountGiven = 0, change = 0;
  std::string momoRef;
  std::string amountWords;
  std::string taxNote, footer, creditLine, currency;
  std::string status;
  int64_t printCount = 0;
  int width = 48;
  int64_t customerOwes = 0;  // only for credit sales
};

void to_json(ordered_json& j, const ReceiptItem& it);
void to_json(ordered_json& j, const Receipt& r);

// The receipt of sale `saleId`; throws NoRows when there is no such sale.
// Only reads, so it runs on the pool or inside a transaction.
Receipt buildReceipt(Querier& q, int64_t saleId);
// The same with the shop settings (`settings` of the settings store) already
// read by the caller.
Receipt buildReceipt(Querier& q, int64_t saleId, const json& settings);

// "2024-03-05 14:07:09" -> "Tuesday, 05-Mar-2024 2:07:09 PM"; text that is
// not such a time comes back unchanged.
std::string receiptDate(const std::string& stored);

// Characters per printed line from the "receipt_width" setting: 24 to 64,
// anything else gives 48.
int receiptWidth(const std::string& setting);

}  // namespace zemora
