// The stock-movement recorder: the only way a product's stock changes.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"

namespace zemora {

struct StockMove {
  int64_t productId = 0;
  int64_t qty = 0;   // signed change in pieces
  std::string kind;  // "opening", "adjust", "sale", "void", "delivery", "count", "unit_change"
  int64_t unitCost = 0;
  std::string refType;  // "" for none
  int64_t refId = 0;    // 0 for none
  int64_t userId = 0;   // 0 for none
  std::string note;
};

// Adds `qty` to the product's stock and appends the movement with the new
// balance, in the caller's transaction. Never checks the stock itself: the
// caller decides whether it may go below zero. Returns the new stock.
// A missing product throws NoRows ("update stock: ..."), answered 404.
int64_t moveStock(Tx& tx, const StockMove& m);

}  // namespace zemora
