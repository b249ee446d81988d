// Sold lines summed per product.
#pragma once

#include <cstdint>
#include <vector>

#include "reports/sales_scan.h"

namespace zemora {

struct ProductSum {
  int64_t productId = 0;
  int64_t qty = 0;       // pieces: qty x pack_qty
  int64_t revenue = 0;   // sum of line_total
  int64_t cost = 0;      // sum of qty x unit_cost
  int64_t receipts = 0;  // different sales
};

// The lines of the span per product, in product id order.
std::vector<ProductSum> sumByProduct(Querier& q, LineSpan& span);

}  // namespace zemora
