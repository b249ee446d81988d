// Bounds on what the stock endpoints accept: the shop-wide limits, applied to
// values that may be of either sign. Numbers past them are refused before any
// arithmetic, so sums and products of entered values stay far from the
// 64-bit edge; what can still overflow goes through util/money.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "api/helpers.h"
#include "util/error.h"
#include "util/money.h"
#include "util/quote.h"

namespace zemora::stock {

inline constexpr int64_t kMaxMoney = kMaxAmount;  // minor units
inline constexpr int64_t kMaxQty = kMaxCount;     // pieces, packs, stock
using zemora::kMaxName;
using zemora::kMaxNote;
using zemora::kMaxRef;

inline void tooLarge() {
  throw ApiError(400, "That amount is too large.");
}

// An amount of money of either sign; 400 when its size is past the bound.
inline int64_t boundMoney(int64_t v) {
  if (v > kMaxMoney || v < -kMaxMoney) tooLarge();
  return v;
}

// A quantity or a stock level of either sign.
inline int64_t boundQty(int64_t v) {
  if (v > kMaxQty || v < -kMaxQty) throw ApiError(400, "That quantity is too large.");
  return v;
}

// A free text of at most `max` characters; `tooLong` is the refusal.
inline const std::string& boundText(const std::string& s, size_t max, const char* tooLong) {
  if (codePoints(s) > max) throw ApiError(400, tooLong);
  return s;
}

}  // namespace zemora::stock
