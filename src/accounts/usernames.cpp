/*
 * Looks for an exact match first and compares lower-cased names only when there is none. Within
 * each step the lowest id wins, but an exact "éfua" with id 9 still comes before a stored "Éfua"
 * with id 4.
 */
#include "accounts/usernames.h"

#include "util/text.h"

namespace zemora {

std::optional<int64_t> usernameOwner(Querier& q, const std::string& name, bool activeOnly) {
  if (name.empty()) return std::nullopt;
  std::optional<int64_t> found;
  auto first = [&](const Row& r) {
    if (!found) found = r.integer(0);
  };
  if (activeOnly)
    q.each("SELECT id FROM users WHERE username = ? AND active = 1 ORDER BY id", {name}, first);
  else
    q.each("SELECT id FROM users WHERE username = ? ORDER BY id", {name}, first);
  if (found) return found;
  // A shop has a handful of staff: comparing every stored name is cheap.
  q.each("SELECT id, username, active FROM users ORDER BY id", {}, [&](const Row& r) {
    if (!found && (!activeOnly || r.integer(2) == 1) && lowerCase(r.text(1)) == name)
      found = r.integer(0);
  });
  return found;
}

}  // namespace zemora
