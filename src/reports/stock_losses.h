// Stock losses and gains: movements of kind "adjust" or "count". One with a
// negative qty is a loss worth -qty x unit_cost; a positive one is a gain.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "store/db.h"

namespace zemora {

struct LossMove {
  std::string_view at, kind, refType;  // valid only inside the callback
  int64_t qty = 0, unitCost = 0;
};

// Calls `fn` for each "adjust" or "count" movement made in [start, end).
void eachLossOrGain(Querier& q, const std::string& start, const std::string& end,
                    const std::function<void(const LossMove&)>& fn);

struct LossAndGain {
  int64_t loss = 0;  // a positive amount
  int64_t gain = 0;
  void add(const LossMove& m);
};

LossAndGain lossAndGain(Querier& q, const std::string& start, const std::string& end);

// The losses of [start, end) by reason, largest amount first: "reason"
// ("Stock count shortages" for counts, else the adjustment's reason key,
// or "adjust" without one), "amount" and "qty" (positive).
nlohmann::json lossesByReason(Querier& q, const std::string& start, const std::string& end);

}  // namespace zemora
