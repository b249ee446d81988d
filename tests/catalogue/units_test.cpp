/*
 * Checks the wording of plural and piecesText from tables of inputs and expected texts.
 */
#include <gtest/gtest.h>

#include "catalogue/units.h"

namespace zemora {
namespace {

// A y after a consonant becomes ies; after a vowel, or alone, it only takes an s. Endings match in
// lower case only, hence BOXs.
TEST(Plural, FollowsTheEnglishEndings) {
  struct Case {
    const char* word;
    const char* want;
  } cases[] = {
      {"box", "boxes"},       {"dish", "dishes"},
      {"church", "churches"}, {"key", "keys"},
      {"berry", "berries"},   {"y", "ys"},
      {"pc", "pcs"},          {"Box", "Boxes"},
      {"BOX", "BOXs"},        {"", ""},
      {"glass", "glasses"},   {"tray", "trays"},
      {"sachet", "sachets"},  {"BERRY", "BERRYs"},
  };
  for (const auto& c : cases) EXPECT_EQ(plural(c.word), c.want) << c.word;
}

// Both 1 and -1 take the singular, 0 the plural. The unit pc and an empty unit give the bare
// number.
TEST(PiecesText, WordsACountInTheUnit) {
  struct Case {
    int64_t count;
    const char* unit;
    const char* want;
  } cases[] = {
      {3, "pc", "3"},
      {1, "sachet", "1 sachet"},
      {0, "sachet", "0 sachets"},
      {-2, "box", "-2 boxes"},
      {5, "battery", "5 batteries"},
      {5, "tray", "5 trays"},
      {-1, "box", "-1 box"},
      {7, "", "7"},
      {-4, "pc", "-4"},
  };
  for (const auto& c : cases) EXPECT_EQ(piecesText(c.count, c.unit), c.want) << c.count << c.unit;
}

}  // namespace
}  // namespace zemora
