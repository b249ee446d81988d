// The totals of a completed stock count, built item by item with checked
// arithmetic.
#pragma once

#include <cstdint>

#include "store/db.h"

namespace zemora {

struct CountTotals {
  int64_t counted = 0;      // items with a count
  int64_t changed = 0;      // of those, items whose count differs
  int64_t overQty = 0;      // pieces found beyond the expected
  int64_t overCost = 0;     // their value at cost
  int64_t shortQty = 0;     // pieces missing
  int64_t shortCost = 0;    // their value at cost
  int64_t shortRetail = 0;  // their value at the sell price
};

// Adds one counted item; returns its difference, counted minus expected.
int64_t addCounted(CountTotals& t, int64_t expected, int64_t counted, int64_t unitCost,
                   int64_t unitPrice);

// {"counted", "changed", "over_qty", "over_cost", "short_qty", "short_cost", "short_retail"}
json totalsJSON(const CountTotals& t);

}  // namespace zemora
