/*
 * Turns dotted version texts into lists of numbers and compares them part by part, so 1.10 ranks
 * above 1.9, which plain text order would get wrong.
 */
#include "update/version_text.h"

#include "util/text.h"

namespace zemora {

std::optional<std::vector<uint64_t>> parseVersion(std::string_view text) {
  std::string t = trim(text);
  std::string_view s = t;
  if (!s.empty() && s.front() == 'v') s.remove_prefix(1);
  std::vector<uint64_t> parts;
  while (true) {
    size_t dot = s.find('.');
    std::string_view part = s.substr(0, dot);
    // Eighteen digits stay below 10^18 and fit in 64 bits. The empty check rejects "", "1..2" and
    // "1.".
    if (part.empty() || part.size() > 18) return std::nullopt;
    uint64_t v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    parts.push_back(v);
    if (parts.size() > 4) return std::nullopt;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts;
}

bool newerVersion(std::string_view a, std::string_view b) {
  auto va = parseVersion(a), vb = parseVersion(b);
  if (!va || !vb) return false;
  // Four is the most parts `parseVersion` lets through; "1.4" and "1.4.0" compare equal.
  for (size_t i = 0; i < 4; ++i) {
    uint64_t x = i < va->size() ? (*va)[i] : 0;
    uint64_t y = i < vb->size() ? (*vb)[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

}  // namespace zemora
