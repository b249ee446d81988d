/*
 * Builds JSON text by appending to a caller's string, then hands the finished text to the HTTP
 * response. appendJSONColumn picks the form from the column's SQLite type and leaves integers and
 * texts to the other two append functions; commas, brackets and member names are the caller's job.
 * A text used once is moved into the response, while a kept one is shared and streamed.
 */
#include "api/json_text.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

namespace zemora {
namespace {

// The length of the valid UTF-8 sequence at the start of `s`, 0 if invalid.
size_t utf8Seq(std::string_view s) {
  // Needs at least one byte in s. For E2 82 AC the lead byte gives 2, and each following byte adds
  // six bits: 0x82, then 0x20AC.
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  size_t n;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // Refuses longer forms than the code point needs (E0 80 80), values past U+10FFFF (F4 90 80 80)
  // and surrogates (ED A0 80).
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

}  // namespace

void appendJSONString(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    // Runs of plain characters are copied at once.
    size_t j = i;
    while (j < s.size()) {
      unsigned char c = static_cast<unsigned char>(s[j]);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
      ++j;
    }
    out.append(s.data() + i, j - i);
    i = j;
    if (i >= s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t n = utf8Seq(s.substr(i));
      if (n) {
        out.append(s.data() + i, n);
        i += n;
      } else {
        out += "\xEF\xBF\xBD";
        // Only one byte is skipped, so a valid character right after a broken one survives; a
        // cut-off E2 82 gives two replacement characters.
        ++i;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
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
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
    ++i;
  }
  out += '"';
}

void appendJSONInt(std::string& out, int64_t v) {
  // The longest value, INT64_MIN, takes 20 characters, so to_chars cannot run out of room and ec
  // needs no check.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void appendJSONColumn(std::string& out, const Row& r, int i) {
  switch (r.type(i)) {
    case SQLITE_NULL:
      out += "null";
      break;
    case SQLITE_INTEGER:
      appendJSONInt(out, r.integer(i));
      break;
    case SQLITE_FLOAT:
      // The json library writes the shortest digits that read back as the same double, and null
      // for an infinity.
      out += json(r.real(i)).dump();
      break;
    default:
      appendJSONString(out, r.textView(i));
  }
}

void writeJSONText(httplib::Response& res, std::string&& text) {
  text += '\n';
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  // The body moved in rather than copied (set_content copies): a product
  // list runs to megabytes.
  res.body = std::move(text);
  // set_header adds a header beside an existing one of the same name, so the old type must go
  // first.
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", "application/json; charset=utf-8");
}

void writeKeptJSONText(httplib::Response& res, std::shared_ptr<const std::string> text) {
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.headers.erase("Content-Type");
  size_t size = text->size();
  // The lambda's own copy of the pointer keeps the text alive while it is sent, even if the owner
  // replaces it meanwhile.
  res.set_content_provider(size, "application/json; charset=utf-8",
                           [text](size_t offset, size_t length, httplib::DataSink& sink) {
                             if (offset >= text->size()) return false;
                             length = std::min(length, text->size() - offset);
                             return sink.write(text->data() + offset, length);
                           });
}

}  // namespace zemora
