/*
 * Puts a count and its unit into words; piecesText leaves the unit's ending to plural unless the
 * count is 1 or -1.
 */
#include "catalogue/units.h"

namespace zemora {
namespace {
bool endsWith(const std::string& s, const char* tail) {
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
}  // namespace

std::string plural(const std::string& word) {
  if (word.empty()) return word;
  if (endsWith(word, "s") || endsWith(word, "x") || endsWith(word, "ch") || endsWith(word, "sh"))
    return word + "es";
  // The y changes only after a consonant: "battery" has r before it and gives "batteries", while
  // "day" falls through to "days".
  if (word.size() >= 2 && word.back() == 'y') {
    char before = word[word.size() - 2];
    bool vowel = before == 'a' || before == 'e' || before == 'i' || before == 'o' || before == 'u';
    if (!vowel) return word.substr(0, word.size() - 1) + "ies";
  }
  return word + "s";
}

std::string piecesText(int64_t count, const std::string& unit) {
  std::string n = std::to_string(count);
  if (unit.empty() || unit == "pc") return n;
  return n + " " + (count == 1 || count == -1 ? unit : plural(unit));
}

}  // namespace zemora
