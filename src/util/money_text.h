// The program's only wordings of money: figures for screens and prints, and
// the amount spelled out on receipts.
#pragma once

#include <cstdint>
#include <string>

namespace zemora {

// Cedis with two decimals and thousands commas, no currency sign:
// 123456 -> "1,234.56", -250 -> "-2.50".
std::string formatMoney(int64_t amount);

// The words of 1 to 999 ("One Hundred And Fifteen").
std::string below1000(int n);

// The words of a whole number ("One Thousand And Five"). The scale words end
// at "Trillion", so a number of 10^15 or more either way is refused with
// 400 instead of being worded wrongly.
std::string numberWords(int64_t n);

// An amount of minor units in words: "Twenty Five Ghana Cedis Fifty
// Zemoras", "One Ghana Cedi Only". Refused (400) from 10^15 cedis on.
std::string amountInWords(int64_t amount);

}  // namespace zemora
