// Reading the sales of a period fast. Every period figure starts from the
// sales created in a window, read in time order from one covering index;
// the lines of those sales are read as one range of sale ids (sale ids grow
// with time), not looked up sale by sale.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"

namespace zemora {

// One sale of a period, any status.
struct SaleRow {
  int64_t id = 0;
  std::string_view createdAt;  // valid only inside the callback
  bool completed = false;
  int64_t userId = 0;
  int64_t subtotal = 0, discount = 0, total = 0, cost = 0;
  int64_t cash = 0, momo = 0, card = 0, credit = 0;
};

// Calls `fn` for every sale created in [start, end), oldest first.
void eachSale(Querier& q, const std::string& start, const std::string& end,
              const std::function<void(const SaleRow&)>& fn);

// One line of a completed sale.
struct SaleLine {
  int64_t saleId = 0, productId = 0, qty = 0, packQty = 1, lineTotal = 0, unitCost = 0;
};

// The lines of the completed sales of one window. Feed it every sale of the
// window (any status) through `add`; then it reads the lines of the range
// of sale ids those sales span, skipping the sales inside the range that do
// not count: voided ones, and any whose time is out of step with its id
// (a clock put back), which it looks up itself.
class LineSpan {
 public:
  LineSpan(std::string start, std::string end) : start_(std::move(start)), end_(std::move(end)) {}

  void add(const SaleRow& s) { add(s.id, s.completed); }
  void add(int64_t saleId, bool completed);

  // Calls `fn` for each line, in sale id order.
  void eachLine(Querier& q, const std::function<void(const SaleLine&)>& fn);

  // The sum of the lines' qty (units as sold).
  int64_t sumQty(Querier& q);

 private:
  void findStrays(Querier& q);

  std::string start_, end_;
  int64_t lo_ = INT64_MAX, hi_ = INT64_MIN, seen_ = 0;
  std::vector<int64_t> skip_;  // ascending once findStrays ran
  bool ready_ = false;
};

// Every sale of [start, end) into a LineSpan, reading only ids and status.
LineSpan spanOf(Querier& q, const std::string& start, const std::string& end);

}  // namespace zemora
