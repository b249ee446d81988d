// The totals of the completed sales of a period, shared by the dashboard,
// the period reports, the day summary and the monthly figures.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "reports/sales_scan.h"
#include "store/db.h"

namespace zemora {

struct SalesTotals {
  int64_t count = 0;
  int64_t gross = 0;  // sum of subtotal, before discount
  int64_t discount = 0;
  int64_t net = 0;     // sum of total
  int64_t cost = 0;    // sum of the stored cost_total
  int64_t profit = 0;  // net - cost
  int64_t cash = 0, momo = 0, card = 0, credit = 0;
  int64_t items = 0;  // sum of the lines' qty (units as sold)
};

void to_json(nlohmann::json& j, const SalesTotals& t);

// Adds one completed sale (everything but the items).
void addSale(SalesTotals& t, const SaleRow& s);

// The totals of the completed sales created in [start, end).
SalesTotals salesBetween(Querier& q, const std::string& start, const std::string& end);

}  // namespace zemora
