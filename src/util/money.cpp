/*
 * Adds, subtracts and multiplies money with the compiler's overflow checks, throwing ApiError 400
 * when a result does not fit 64 bits, and divides with rounding.
 */
#include "util/money.h"

#include "util/error.h"

namespace zemora {
namespace {
[[noreturn]] void tooLarge() {
  throw ApiError(400, "That amount is too large.");
}
}  // namespace

int64_t moneyAdd(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) tooLarge();
  return r;
}

int64_t moneySub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) tooLarge();
  return r;
}

int64_t moneyMul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) tooLarge();
  return r;
}

int64_t divRound(int64_t a, int64_t b) {
  if (b < 0) {
    a = moneySub(0, a);
    b = -b;
  }
  int64_t q = a / b, r = a % b;
  // Compare 2|r| with b without overflowing.
  int64_t ar = r < 0 ? -r : r;
  // The step takes its sign from a because q may be 0: -1 / 2 gives q 0 and r -1, so the result is
  // -1.
  if (ar >= b - ar) q += (a < 0 ? -1 : 1);
  return q;
}

}  // namespace zemora
