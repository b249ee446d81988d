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
// Keeps the figures that reports multiply within the amount bound: a
// movement worth more than kMaxAmount (qty x unit cost), or one that leaves
// the stock worth more (checkStockWorth), is refused with 400 "That amount
// is too large.". A void only gives back what its sale took and is not held
// to either.
int64_t moveStock(Tx& tx, const StockMove& m);

// 400 "That amount is too large." when the product's stock, valued at its
// cost or at its selling price, is worth more than kMaxAmount. Callers that
// raise a price or the stock call it after the change: under this bound the
// stock values that reports add up stay whole numbers far from the 64-bit
// edge.
void checkStockWorth(Querier& q, int64_t productId);

// The same rule for a stock of `pieces` at these prices, before it is
// written.
void checkWorth(int64_t pieces, int64_t cost, int64_t sell);

// checkStockWorth when either price went up.
void checkWorthAfterPrices(Querier& q, int64_t productId, int64_t oldSell, int64_t newSell,
                           int64_t oldCost, int64_t newCost);

}  // namespace zemora
