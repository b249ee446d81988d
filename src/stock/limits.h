// Bounds on what the stock endpoints accept. Numbers past them are refused
// before any arithmetic, so sums and products of entered values stay far
// from the 64-bit edge; what can still overflow goes through util/money.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "api/error.h"
#include "util/quote.h"

namespace zemora::stock {

inline constexpr int64_t kMaxMoney = 1'000'000'000'000;  // minor units
inline constexpr int64_t kMaxQty = 1'000'000'000;        // pieces, packs, stock
inline constexpr size_t kMaxName = 120;                  // characters
inline constexpr size_t kMaxNote = 1000;
inline constexpr size_t kMaxRef = 100;

inline void tooLarge() {
  throw apiErr(400, "That amount is too large.");
}

// An amount of money of either sign; 400 when its size is past the bound.
inline int64_t boundMoney(int64_t v) {
  if (v > kMaxMoney || v < -kMaxMoney) tooLarge();
  return v;
}

// A quantity or a stock level of either sign.
inline int64_t boundQty(int64_t v) {
  if (v > kMaxQty || v < -kMaxQty) tooLarge();
  return v;
}

// A free text of at most `max` characters; `tooLong` is the refusal.
inline const std::string& boundText(const std::string& s, size_t max, const char* tooLong) {
  if (codePoints(s) > max) throw apiErr(400, tooLong);
  return s;
}

}  // namespace zemora::stock
