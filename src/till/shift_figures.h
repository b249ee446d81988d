// The figures of a shift's cash-up, always computed from the data as it is
// now: the sales, refunds, drawer pay-outs and cash collections booked to it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "store/db.h"

namespace zemora {

struct ShiftFigures {
  int64_t opening_float = 0;
  int64_t sales_count = 0;   // completed sales
  int64_t sales_total = 0;   // totals of completed sales
  int64_t cash_sales = 0;    // cash part of every sale, voided ones included
  int64_t momo_sales = 0;    // completed sales only
  int64_t card_sales = 0;    // completed sales only
  int64_t credit_sales = 0;  // completed sales only
  int64_t refunds = 0;       // cash part of sales whose void was booked here
  int64_t payouts = 0;       // drawer expenses not deleted
  int64_t collections = 0;   // customer payments in cash
  int64_t expected_cash = 0;
  int64_t void_count = 0;
};

void to_json(nlohmann::json& j, const ShiftFigures& f);

// The figures of shift `shiftId`. An unknown shift throws NoRows; a sum that
// does not fit in 64 bits is the 400 of util/money.h.
ShiftFigures shiftSummary(Querier& q, int64_t shiftId);

// The figures a cashier may see: everything but the drawer's expected cash.
nlohmann::json cashierFigures(const ShiftFigures& f);

}  // namespace zemora
