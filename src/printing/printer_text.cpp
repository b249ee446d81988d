/*
 * Decodes UTF-8 one character at a time and builds both the printer bytes and the column layout on
 * that one decoder. Since measuring, cutting and converting all step with nextChar, a damaged byte
 * takes one column everywhere and columns stay aligned. The layout functions return UTF-8 text,
 * not printer bytes; toPrinterText is the separate step that makes those.
 */
#include "printing/printer_text.h"

namespace zemora {
namespace {

// Above the last Unicode character, so no decoded text can produce it.
constexpr char32_t kBad = 0xFFFFFFFF;

// Decodes the character at `i` and moves past it. A byte that does not start
// a valid, shortest-form UTF-8 sequence is one bad character of one byte.
char32_t nextChar(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = 0;
  char32_t cp = 0, min = 0;
  // C0 and C1 could only start overlong forms, and F5 upwards would pass U+10FFFF, so neither is
  // accepted as a first byte.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return kBad;
  }
  if (i + len > s.size()) {
    ++i;
    return kBad;
  }
  for (int k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      // Only the first byte is given up, so the next one is decoded afresh: C3 41 becomes a bad
      // character and then "A".
      ++i;
      return kBad;
    }
    // Each further byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 0x29 = 0xE9.
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Refuses overlong forms, values past Unicode and surrogates; E0 80 AF would give 0x2F, below
  // the 0x800 that three bytes must reach.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kBad;
  }
  i += len;
  return cp;
}

char printerByte(char32_t c) {
  if (c < 0x20 || c == 0x7F) return '?';
  if (c < 0x80) return static_cast<char>(c);
  switch (c) {
    case 0x00A2:  // cent sign
    case 0x20B5:  // cedi sign
      return '\x9B';
    case 0x00A3:  // pound sign
      return '\x9C';
    case 0x00E9:  // e with acute
      return '\x82';
    case 0x00D7:  // multiplication sign
      return 'x';
    case 0x2013:
    case 0x2014:
      return '-';
    case 0x2018:
    case 0x2019:
      return '\'';
    case 0x201C:
    case 0x201D:
      return '"';
    default:
      return '?';
  }
}

// White space that separates words.
bool isSpace(char32_t c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The byte length of the first n characters of s (all of s when shorter).
size_t prefixBytes(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t k = 0; k < n && i < s.size(); ++k) nextChar(s, i);
  return i;
}

}  // namespace

std::string toPrinterText(std::string_view s) {
  std::string out;
  // Enough for the whole result, as every character takes at least one byte of input and gives
  // exactly one of output.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t c = nextChar(s, i);
    out += c == kBad ? '?' : printerByte(c);
  }
  return out;
}

size_t printedLength(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) nextChar(s, i);
  return n;
}

std::string padRight(std::string_view s, size_t n) {
  size_t len = printedLength(s);
  // Cutting at a character's end keeps the UTF-8 whole.
  if (len >= n) return std::string(s.substr(0, prefixBytes(s, n)));
  return std::string(s) + std::string(n - len, ' ');
}

std::string padLeft(std::string_view s, size_t n) {
  size_t len = printedLength(s);
  if (len >= n) return std::string(s);
  return std::string(n - len, ' ') + std::string(s);
}

std::vector<std::string> wrapText(std::string_view s, size_t n) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < s.size();) {
    size_t start = i;
    char32_t c = nextChar(s, i);
    // Runs of white space, line breaks included, only end a word; they are not kept in the lines.
    if (c != kBad && isSpace(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.append(s.substr(start, i - start));
    }
  }
  if (!word.empty()) words.push_back(std::move(word));

  std::vector<std::string> lines;
  std::string cur;
  size_t curLen = 0;
  for (std::string& w : words) {
    size_t wLen = printedLength(w);
    // With n = 5, "to abcdefghijkl" gives "to", "abcde" and "fghij"; "kl" stays in hand and may
    // share its line with the next word. Without the test for n > 0, a width of 0 would cut
    // nothing and loop for ever.
    while (n > 0 && wLen > n) {
      if (!cur.empty()) {
        lines.push_back(std::move(cur));
        cur.clear();
        curLen = 0;
      }
      size_t cut = prefixBytes(w, n);
      lines.push_back(w.substr(0, cut));
      w.erase(0, cut);
      wLen -= n;
    }
    if (cur.empty()) {
      cur = w;
      curLen = wLen;
    } else if (curLen + 1 + wLen > n) {
      lines.push_back(std::move(cur));
      cur = w;
      curLen = wLen;
    } else {
      cur += ' ';
      cur += w;
      curLen += 1 + wLen;
    }
  }
  if (!cur.empty()) lines.push_back(std::move(cur));
  return lines;
}

std::vector<std::string> twoColLines(std::string_view left, std::string_view right, size_t n) {
  size_t l = printedLength(left), r = printedLength(right);
  // Strictly less, so at least one space parts the two: at n = 10, lengths 5 and 4 share a line, 5
  // and 5 do not. It also keeps the unsigned subtraction from wrapping.
  if (l + r < n) return {std::string(left) + std::string(n - l - r, ' ') + std::string(right)};
  return {std::string(left.substr(0, prefixBytes(left, n))),
          padLeft(right.substr(0, prefixBytes(right, n)), n)};
}

std::string twoCol(std::string_view left, std::string_view right, size_t n) {
  std::vector<std::string> lines = twoColLines(left, right, n);
  return lines.size() == 1 ? lines[0] : lines[0] + "\n" + lines[1];
}

}  // namespace zemora
