/*
 * Looks up a user's newest open shift; the callback never runs without one, leaving nullopt.
 */
#include "till/open_shift.h"

namespace zemora {

std::optional<int64_t> openShiftID(Querier& q, int64_t userId) {
  std::optional<int64_t> id;
  q.each("SELECT id FROM shifts WHERE user_id = ? AND status = 'open' ORDER BY id DESC LIMIT 1",
         {userId}, [&](const Row& r) { id = r.integer(0); });
  return id;
}

}  // namespace zemora
