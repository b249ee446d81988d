#include "backup/csv.h"

#include <cstdint>

#include "util/text.h"

namespace zemora {
namespace {

// The first code point of a UTF-8 text and its length in bytes; a byte that
// starts no valid sequence is taken as itself.
uint32_t firstCodePoint(std::string_view s, size_t* size = nullptr) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (size) *size = 1;
  if (len <= 1 || s.size() < len) return c;
  uint32_t cp = c & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return c;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  if (size) *size = len;
  return cp;
}

// Unicode's White_Space property.
bool isSpace(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The text without the white space it begins with.
std::string_view afterSpaces(std::string_view s) {
  while (!s.empty()) {
    size_t len = 1;
    if (!isSpace(firstCodePoint(s, &len))) break;
    s.remove_prefix(len);
  }
  return s;
}

bool needsQuotes(std::string_view s) {
  if (s.empty()) return false;
  if (s == "\\.") return true;
  if (s.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  return isSpace(firstCodePoint(s));
}

}  // namespace

bool plainNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t start = i;
  while (i < s.size() && isDigit(s[i])) ++i;
  size_t lead = i - start;
  // Comma groups only after one to three leading digits, each of exactly three.
  if (lead >= 1 && lead <= 3) {
    while (i + 3 < s.size() && s[i] == ',' && isDigit(s[i + 1]) && isDigit(s[i + 2]) &&
           isDigit(s[i + 3]) && (i + 4 == s.size() || !isDigit(s[i + 4])))
      i += 4;
  }
  bool whole = i > start;
  if (i < s.size() && s[i] == '.') {
    size_t f = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == f) return false;
    whole = true;
  }
  return whole && i == s.size();
}

bool formulaGuarded(std::string_view text) {
  if (text.empty()) return false;
  // A spreadsheet runs a cell that starts like this as a formula, and some
  // trim the blanks in front of it first.
  bool sign = std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
  std::string_view rest = afterSpaces(text);
  if (!rest.empty() && std::string_view("=+-@").find(rest.front()) != std::string_view::npos)
    sign = true;
  return sign && !plainNumber(trim(text));
}

std::string csvCell(std::string_view text) {
  std::string cell;
  if (formulaGuarded(text)) cell = "'";
  cell += text;
  if (!needsQuotes(cell)) return cell;
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') {
      out += "\"\"";
    } else if (c == '\n') {
      out += "\r\n";
    } else if (c != '\r') {  // a CR of its own is left out; a line break is CR LF above
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string csvFile(const CsvRow& headings, const std::vector<CsvRow>& rows) {
  std::string out = "\xEF\xBB\xBF";
  auto record = [&](const CsvRow& r) {
    for (size_t i = 0; i < r.size(); ++i) {
      if (i) out += ',';
      out += csvCell(r[i]);
    }
    out += "\r\n";
  };
  record(headings);
  for (const CsvRow& r : rows) record(r);
  return out;
}

std::string cleanExportName(std::string_view name) {
  auto allowed = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == ' ' || c == '.' ||
           c == '_' || c == '(' || c == ')' || c == '-';
  };
  std::string out;
  for (size_t i = 0; i < name.size();) {
    if (allowed(name[i])) {
      out += name[i++];
      continue;
    }
    while (i < name.size() && !allowed(name[i])) ++i;
    out += '-';
  }
  out = trim(out);
  if (out.size() >= 4 && out.compare(out.size() - 4, 4, ".csv") == 0) out.resize(out.size() - 4);
  // Room for " (n).csv" within the 255 bytes a file name may have.
  if (out.size() > 200) out = trim(out.substr(0, 200));
  // Only dots (and blanks) would make a hidden file, or none at all.
  if (out.find_first_not_of(". ") == std::string::npos) out = "export";
  return out;
}

}  // namespace zemora
