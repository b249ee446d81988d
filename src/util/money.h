// Money is a signed 64-bit count of minor units (1/100 cedi). Every sum and
// product of money goes through these checks: an amount that would not fit is
// refused with 400 "That amount is too large." instead of wrapping around.
#pragma once

#include <cstdint>

namespace zemora {

// Bounds on every figure where it enters, far beyond what a shop ever sees.
// Under them no sum, product or count of stored figures comes near 64 bits,
// so nothing accepted today can make a later sale, cash-up or report fail.
inline constexpr int64_t kMaxAmount = 1'000'000'000'000;  // minor units: 10 billion cedis
inline constexpr int64_t kMaxCount = 1'000'000'000;       // pieces, stock, levels, receipt numbers

int64_t moneyAdd(int64_t a, int64_t b);
int64_t moneySub(int64_t a, int64_t b);
int64_t moneyMul(int64_t a, int64_t b);

// a / b rounded to the nearest whole unit, halves away from zero (b != 0).
int64_t divRound(int64_t a, int64_t b);

}  // namespace zemora
