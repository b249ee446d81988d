/*
 * Turns amounts of minor units into figures and into English words. Both start from the unsigned
 * magnitude and put the minus sign back at the end, so splitting off the hundredths meets no
 * negative remainder. For words, wordsOf cuts the number into groups of three digits and has
 * below1000 word each group before its scale word is added.
 */
#include "util/money_text.h"

#include <vector>

#include "util/error.h"

namespace zemora {
namespace {

const char* const kUnits[20] = {"",        "One",     "Two",       "Three",    "Four",
                                "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char* const kTens[10] = {"",      "",      "Twenty",  "Thirty", "Forty",
                               "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
const char* const kScales[5] = {"", "Thousand", "Million", "Billion", "Trillion"};

// Numbers from here on have no scale word.
constexpr uint64_t kWordLimit = 1000000000000000ULL;  // 10^15

// Negating after the cast keeps the lowest int64_t well defined: its positive value does not fit
// the signed type, but comes out here as 2^63.
uint64_t magnitude(int64_t v) {
  return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

[[noreturn]] void tooLargeForWords() {
  throw ApiError(400, "That amount is too large to write in words.");
}

std::string wordsOf(uint64_t n) {
  if (n == 0) return "Zero";
  // The limit also keeps j within kScales: below 10^15 there are at most five groups.
  if (n >= kWordLimit) tooLargeForWords();
  std::vector<int> groups;
  for (uint64_t rest = n; rest > 0; rest /= 1000) groups.push_back(static_cast<int>(rest % 1000));
  std::string out;
  // Groups were pushed lowest first, so this runs backwards. 1000005 gives {5, 0, 1}: the zero
  // group is skipped and the result is "One Million And Five".
  for (size_t j = groups.size(); j-- > 0;) {
    int g = groups[j];
    if (g == 0) continue;
    std::string text = below1000(g);
    if (j == 0 && groups.size() > 1 && g < 100) text = "And " + text;
    if (kScales[j][0] != '\0') text += std::string(" ") + kScales[j];
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

}  // namespace

std::string formatMoney(int64_t amount) {
  uint64_t m = magnitude(amount);
  std::string digits = std::to_string(m / 100);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    size_t after = digits.size() - i;
    // A comma goes in where the digits left, this one included, make whole groups of three: 1234
    // gets one before the 2.
    if (i > 0 && after % 3 == 0) out += ',';
    out += digits[i];
  }
  unsigned cents = static_cast<unsigned>(m % 100);
  out += '.';
  out += static_cast<char>('0' + cents / 10);
  out += static_cast<char>('0' + cents % 10);
  return amount < 0 ? "-" + out : out;
}

std::string below1000(int n) {
  int h = n / 100, r = n % 100;
  std::string rest;
  if (r < 20) {
    rest = kUnits[r];
  } else {
    rest = kTens[r / 10];
    if (r % 10 != 0) rest += std::string(" ") + kUnits[r % 10];
  }
  if (h > 0) {
    if (r > 0) return std::string(kUnits[h]) + " Hundred And " + rest;
    return std::string(kUnits[h]) + " Hundred";
  }
  return rest;
}

std::string numberWords(int64_t n) {
  if (n < 0) return "Minus " + wordsOf(magnitude(n));
  return wordsOf(static_cast<uint64_t>(n));
}

std::string amountInWords(int64_t amount) {
  uint64_t m = magnitude(amount);
  uint64_t whole = m / 100, minor = m % 100;
  if (whole >= kWordLimit) tooLargeForWords();
  std::string out;
  if (whole > 0) out = wordsOf(whole) + (whole == 1 ? " Ghana Cedi" : " Ghana Cedis");
  if (minor >= 1) {
    if (!out.empty()) out += ' ';
    out += wordsOf(minor) + (minor == 1 ? " Zemora" : " Zemoras");
  }
  if (out.empty()) return "Zero Ghana Cedis";
  // Whole cedis alone get "Only"; 2550 has a minor part and ends in "Fifty Zemoras" instead.
  if (minor == 0) out += " Only";
  return amount < 0 ? "Minus " + out : out;
}

}  // namespace zemora
