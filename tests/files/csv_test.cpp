// The spreadsheet writer on its own: cells, numbers, whole files, file names.
#include <gtest/gtest.h>

#include "backup/csv.h"

namespace zemora {
namespace {

// Quoting is triggered by a comma, a quote, a CR or LF, a leading blank (plain, or the UTF-8 bytes
// of U+00A0 or U+3000) and a cell that is exactly \. and nothing more; a trailing blank triggers
// none. Inside the quotes a quote is doubled and a line break becomes CR LF. A lone CR is dropped,
// yet the cell stays quoted: lone, CR, cr gives "lonecr".
TEST(CsvCell, QuotesWhatExcelWouldSplitAndKeepsTheRestAsItIs) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"Milo", "Milo"},
      {"GH\xC2\xA2 12.50", "GH\xC2\xA2 12.50"},
      {"trailing ", "trailing "},
      {"Shop, Accra", "\"Shop, Accra\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\r\nlines\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lone\rcr", "\"lonecr\""},
      {" leading blank", "\" leading blank\""},
      {"\xC2\xA0no-break space", "\"\xC2\xA0no-break space\""},
      {"\xE3\x80\x80ideographic space", "\"\xE3\x80\x80ideographic space\""},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"\\.", "\"\\.\""},
      {"\\.x", "\\.x"},
  };
  // The brackets make blanks at either end, and an empty input, visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(csvCell(c.in), c.want) << "[" << c.in << "]";
}

TEST(CsvCell, AFormulaGetsAnApostropheButAPlainNumberDoesNot) {
  // The apostrophe goes in front of the whole cell, leading blanks included, and inside the quotes
  // when there are any. A blank behind it no longer leads the cell, so " =1+1" comes out unquoted
  // while " a=b" is quoted. " -12.50 " still counts as a number here, although plainNumber itself
  // refuses blanks.
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+233 24 000 0000", "'+233 24 000 0000"},
      {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
      {"@SUM(1)", "'@SUM(1)"},
      {"\t=1+1", "'\t=1+1"},
      {"\r=1+1", "\"'=1+1\""},
      {"=1, 2", "\"'=1, 2\""},
      {"-", "'-"},
      {"+", "'+"},
      {"--5", "'--5"},
      {"-12.50x", "'-12.50x"},
      {"-1e5", "'-1e5"},
      {"-12.50", "-12.50"},
      {"+5", "+5"},
      {"-0", "-0"},
      {"-.5", "-.5"},
      {"-1,234.50", "\"-1,234.50\""},
      {"12=3", "12=3"},
      {"a=b", "a=b"},
      // Blanks in front of the sign: some spreadsheets trim them and run it.
      {" =1+1", "' =1+1"},
      {"   @SUM(1)", "'   @SUM(1)"},
      {"\xC2\xA0+cmd", "'\xC2\xA0+cmd"},
      {"\xE3\x80\x80-x", "'\xE3\x80\x80-x"},
      {" \t=1", "' \t=1"},
      {" -12.50 ", "\" -12.50 \""},
      {" a=b", "\" a=b\""},
      {" ", "\" \""},
  };
  for (const auto& c : cases) EXPECT_EQ(csvCell(c.in), c.want) << "[" << c.in << "]";
}

// Accepted is at most one sign, then digits, either ungrouped or with commas before groups of
// exactly three, then optionally a point with digits after it. The digits before the point may be
// missing (.5), those after it may not (1.).
TEST(PlainNumber, TellsNumbersFromOtherTexts) {
  struct Case {
    const char* in;
    bool want;
  } cases[] = {
      {"0", true},         {"12", true},       {"-12.50", true},    {"+5", true},
      {".5", true},        {"1,234", true},    {"-1,234.56", true}, {"12,345,678", true},
      {"", false},         {"-", false},       {"+", false},        {".", false},
      {"1.", false},       {"1,23", false},    {"1,2345", false},   {"12,345,67", false},
      {"1234,567", false}, {",123", false},    {"1e5", false},      {" 5", false},
      {"5 ", false},       {"-12.50x", false}, {"1.2.3", false},    {"--5", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plainNumber(c.in), c.want) << "[" << c.in << "]";
}

TEST(CsvFile, StartsWithTheByteOrderMarkAndEndsEveryRecordWithCrLf) {
  EXPECT_EQ(csvFile({"Name", "Note"}, {{"Milo", "Shop, Accra"}, {"=1", "-3"}}),
            "\xEF\xBB\xBFName,Note\r\nMilo,\"Shop, Accra\"\r\n'=1,-3\r\n");
  EXPECT_EQ(csvFile({"Only", "headings"}, {}), "\xEF\xBB\xBFOnly,headings\r\n");
  // An empty heading list still produces its record, so a bare CR LF stands between the mark and
  // the first row.
  EXPECT_EQ(csvFile({}, {{"a"}}), "\xEF\xBB\xBF\r\na\r\n");
}

TEST(CleanExportName, KeepsSafeCharactersAndReplacesRunsOfOthers) {
  struct Case {
    // The input is a std::string with a given length because one case holds a NUL byte, where a
    // const char* would end after "nul".
    std::string in, want;
  } cases[] = {
      {"sales 2024-03-01 to 2024-03-31", "sales 2024-03-01 to 2024-03-31"},
      {"P&L: March", "P-L- March"},
      {"../../x", "..-..-x"},
      {"a/b\\c", "a-b-c"},
      {"", "export"},
      {"     ", "export"},
      {"***", "-"},
      {"report.csv", "report"},
      {"report.CSV", "report.CSV"},
      {"report.csv.csv", "report.csv"},
      {".csv", "export"},
      {".", "export"},
      {"..", "export"},
      {" . . ", "export"},
      {"...csv", "export"},
      {"/.", "-."},
      {"  stock (May)_2.v1  ", "stock (May)_2.v1"},
      {"Caf\xC3\xA9 list", "Caf- list"},
      {std::string("nul\0byte", 8), "nul-byte"},
      {"line\nbreak", "line-break"},
      {std::string(300, 'a'), std::string(200, 'a')},
  };
  // One .csv ending is removed, in lower case only, and a name left with nothing but dots and
  // blanks becomes "export": "...csv" shrinks to ".." and ends there. A run of other bytes gives
  // one dash, so the two bytes of the accented letter in the "Caf" case become a single one.
  for (const auto& c : cases) EXPECT_EQ(cleanExportName(c.in), c.want) << "[" << c.in << "]";
}

}  // namespace
}  // namespace zemora
