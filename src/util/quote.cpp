/*
 * Escapes text for messages and counts its characters, both in one pass over the bytes.
 */
#include "util/quote.h"

#include "util/text.h"

namespace zemora {

std::string quoteText(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as a control
    // character below 0x20.
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f)
          out += strf("\\x%02x", c);
        else
          out += ch;
    }
  }
  out += '"';
  return out;
}

size_t codePoints(std::string_view s) {
  size_t n = 0;
  // Continuation bytes (10xxxxxx) are skipped, so the two bytes of "É" count once.
  for (char ch : s)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace zemora
