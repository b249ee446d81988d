/*
 * Checks how amounts, held as whole hundredths in int64_t, are written in figures and in words.
 * The tests build up from one group of three digits (below1000) to whole numbers (numberWords) and
 * then to cedis and zemoras (amountInWords). Numbers too large to word must be refused with an
 * ApiError, while formatMoney takes the full int64_t range.
 */
#include <gtest/gtest.h>

#include <climits>

#include "util/error.h"
#include "util/money_text.h"

namespace zemora {
namespace {

// INT64_MIN has no positive counterpart in int64_t, so plain negation would overflow. -1 shows
// that the sign survives when the whole part is 0.
TEST(FormatMoney, GroupsThousandsAndKeepsTwoDecimals) {
  struct Case {
    int64_t amount;
    const char* want;
  } cases[] = {
      {0, "0.00"},
      {5, "0.05"},
      {-1, "-0.01"},
      {-250, "-2.50"},
      {99999, "999.99"},
      {100000, "1,000.00"},
      {123456, "1,234.56"},
      {100000000, "1,000,000.00"},
      {INT64_MAX, "92,233,720,368,547,758.07"},
      {INT64_MIN, "-92,233,720,368,547,758.08"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatMoney(c.amount), c.want) << c.amount;
}

TEST(Below1000, WordsEveryShapeOfNumber) {
  struct Case {
    int n;
    const char* want;
  } cases[] = {
      {1, "One"},
      {13, "Thirteen"},
      {19, "Nineteen"},
      {20, "Twenty"},
      {21, "Twenty One"},
      {40, "Forty"},
      {99, "Ninety Nine"},
      {100, "One Hundred"},
      {101, "One Hundred And One"},
      {115, "One Hundred And Fifteen"},
      {350, "Three Hundred And Fifty"},
      {999, "Nine Hundred And Ninety Nine"},
  };
  for (const auto& c : cases) EXPECT_EQ(below1000(c.n), c.want) << c.n;
}

// "And" comes before a last group below 100 (1005) but not before a round hundred (1100). Empty
// groups are left out: 1000100 has no thousands.
TEST(NumberWords, JoinsGroupsWithScaleWords) {
  struct Case {
    int64_t n;
    const char* want;
  } cases[] = {
      {0, "Zero"},
      {40, "Forty"},
      {115, "One Hundred And Fifteen"},
      {1005, "One Thousand And Five"},
      {1100, "One Thousand One Hundred"},
      {2000050, "Two Million And Fifty"},
      {1000000, "One Million"},
      {1001001, "One Million One Thousand And One"},
      {1000100, "One Million One Hundred"},
      {-42, "Minus Forty Two"},
      {5000000000, "Five Billion"},
      {999999999999999,
       "Nine Hundred And Ninety Nine Trillion Nine Hundred And Ninety Nine Billion Nine Hundred "
       "And Ninety Nine Million Nine Hundred And Ninety Nine Thousand Nine Hundred And Ninety "
       "Nine"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberWords(c.n), c.want) << c.n;
}

// 10^15 is the first number past the trillions, and the limit holds for both signs.
TEST(NumberWords, RefusesNumbersBeyondTheLastScaleWord) {
  for (int64_t n : {int64_t{1000000000000000}, int64_t{-1000000000000000}, INT64_MAX, INT64_MIN}) {
    try {
      numberWords(n);
      ADD_FAILURE() << n << " was worded";
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status, 400);
      EXPECT_EQ(e.msg, "That amount is too large to write in words.");
    }
  }
}

// 2550 splits into 25 cedis and 50 zemoras. "Only" closes an amount of whole cedis other than
// zero, and below one cedi the cedi part is dropped.
TEST(AmountInWords, WordsCedisAndZemoras) {
  struct Case {
    int64_t amount;
    const char* want;
  } cases[] = {
      {0, "Zero Ghana Cedis"},
      {1, "One Zemora"},
      {7, "Seven Zemoras"},
      {100, "One Ghana Cedi Only"},
      {101, "One Ghana Cedi One Zemora"},
      {200, "Two Ghana Cedis Only"},
      {2550, "Twenty Five Ghana Cedis Fifty Zemoras"},
      {120000, "One Thousand Two Hundred Ghana Cedis Only"},
      {1000001, "Ten Thousand Ghana Cedis One Zemora"},
      {-150, "Minus One Ghana Cedi Fifty Zemoras"},
      {-100, "Minus One Ghana Cedi Only"},
      {99999999999999999,
       "Nine Hundred And Ninety Nine Trillion Nine Hundred And Ninety Nine "
       "Billion Nine Hundred And Ninety Nine Million Nine Hundred And Ninety "
       "Nine Thousand Nine Hundred And Ninety Nine Ghana Cedis Ninety Nine "
       "Zemoras"},
  };
  for (const auto& c : cases) EXPECT_EQ(amountInWords(c.amount), c.want) << c.amount;
}

// 10^17 hundredths are 10^15 cedis. One hundredth less is still worded in the test above.
TEST(AmountInWords, RefusesFromAThousandTrillionCedis) {
  for (int64_t a :
       {int64_t{100000000000000000}, int64_t{-100000000000000000}, INT64_MAX, INT64_MIN}) {
    EXPECT_THROW(amountInWords(a), ApiError) << a;
  }
}

}  // namespace
}  // namespace zemora
