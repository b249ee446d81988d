/*
 * Checks the text layer under the printed pages, where one character must take exactly one column.
 * toPrinterText turns UTF-8 into single printer bytes, and printedLength must agree with it.
 * Padding, wrapping and two-column lines work on UTF-8 and measure in characters, so that they
 * still line up after conversion.
 */
#include <gtest/gtest.h>

#include "printing/printer_text.h"

namespace zemora {
namespace {

// A valid character without a printer byte gives one "?" however many bytes it has, while invalid
// input gives one per byte. The case with a zero byte states its length, or the string would end
// there.
TEST(PrinterText, MapsEveryCharacterToOneByte) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"Milo 400g", "Milo 400g"},
      {"GH\u00a2", "GH\x9b"},
      {"\u20b5 5", "\x9b 5"},
      {"\u00a3", "\x9c"},
      {"Caf\u00e9", "Caf\x82"},
      {"2\u00d73", "2x3"},
      {"a\u2013b\u2014c", "a-b-c"},
      {"\u2018x\u2019", "'x'"},
      {"\u201cx\u201d", "\"x\""},
      {"\u00fc\u4e2d\U0001F600", "???"},  // two, three and four bytes each
      {"\u0080\u009f", "??"},             // C1 controls
      // Control characters never reach the printer as commands.
      {std::string("\x1b@\x1dV\x42\x00", 6), "?@?VB?"},
      {"a\tb\nc\rd", "a?b?c?d"},
      {"\x7f\x10\x1f", "???"},
      // Bytes that are not valid UTF-8: one "?" each.
      {"\xff", "?"},
      {"a\xc3", "a?"},               // cut short at the end
      {"\xc3(", "?("},               // a lead byte without its continuation
      {"\xc0\xaf", "??"},            // overlong
      {"\xed\xa0\x80", "???"},       // a surrogate
      {"\xf4\x90\x80\x80", "????"},  // above U+10FFFF
      {"\x80\xa2", "??"},            // stray continuation bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toPrinterText(c.in), c.want) << c.in;
    EXPECT_EQ(printedLength(c.in), c.want.size()) << c.in;
  }
}

TEST(PrinterText, PadsCountCharactersNotBytes) {
  EXPECT_EQ(padRight("GH\u00a2", 5), "GH\u00a2  ");
  EXPECT_EQ(padRight("Caf\u00e9 Nkrumah", 4), "Caf\u00e9");
  EXPECT_EQ(padRight("abc", 3), "abc");
  EXPECT_EQ(padRight("", 2), "  ");
  EXPECT_EQ(padLeft("\u20b5", 3), "  \u20b5");
  EXPECT_EQ(padLeft("1,234,567.00", 10), "1,234,567.00");  // never cut
  EXPECT_EQ(padLeft("12.50", 10), "     12.50");
}

// Any run of white space, line breaks included, becomes one space. A word longer than the line
// starts on a new one and is split: at width 4 "ij" and "cd" stay apart, as together they need 5.
TEST(PrinterText, WrapsAtWordsAndSplitsLongWords) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    size_t n;
    Lines want;
  } cases[] = {
      {"", 10, {}},
      {"   \t\n ", 10, {}},
      {"  one  two ", 10, {"one two"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"ab abcdefghij cd", 4, {"ab", "abcd", "efgh", "ij", "cd"}},
      {"abcdefgh", 4, {"abcd", "efgh"}},
      {"\u20b5\u20b5\u20b5 \u00e9\u00e9", 4, {"\u20b5\u20b5\u20b5", "\u00e9\u00e9"}},
      {"Thank you.\nPlease come again!", 48, {"Thank you. Please come again!"}},
      {"If the line of numbers above fits on one line, the width is right.",
       24,
       {"If the line of numbers", "above fits on one line,", "the width is right."}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrapText(c.text, c.n), c.want) << c.text;
}

// At least one space must remain between the parts: 3 + 1 + 2 fits in 6, but 3 + 1 + 3 does not.
// On separate lines, each part is cut to the width.
TEST(PrinterText, TwoColumnsFillTheLineOrBreakIt) {
  struct Case {
    std::string left, right;
    size_t n;
    std::string want;
  } cases[] = {
      {"Cash", "GH\u00a2 5.00", 16, "Cash    GH\u00a2 5.00"},
      {"abc", "de", 6, "abc de"},
      // No gap left: the label alone, the value right-aligned below.
      {"abc", "def", 6, "abc\n   def"},
      {"Served By: Ama Mensah", "Rec. No: 57", 32,
       "Served By: Ama Mensah\n                     Rec. No: 57"},
      {"abcdefgh", "1234567890", 6, "abcdef\n123456"},
  };
  for (const auto& c : cases) EXPECT_EQ(twoCol(c.left, c.right, c.n), c.want) << c.left;
}

}  // namespace
}  // namespace zemora
