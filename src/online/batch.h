// The next batch of sales and cancellations to send, from the two cursors.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"

namespace zemora {

inline constexpr int kOnlineBatch = 500;  // sales in one batch

struct OnlineBatch {
  json payload;            // "epoch", "shop", "users", "sales"
  int64_t upto = 0;        // "online_upto" once the service accepts it
  std::string voidsSince;  // "online_voids_since" once accepted
  size_t count = 0;        // sales in the batch
};

// The void cursor "online_voids_since" is the id of the last activity entry
// (audit_log, which only grows) whose cancellation is accounted for, as
// decimal text. Cancellations are found by their "sale.void" entries, so each
// goes out exactly once whatever the times and ids of the sales. Empty means
// none yet; the "voided_at|sale id" of earlier versions is read as the entry
// of that sale's cancellation.
int64_t voidCursor(Querier& q, const std::string& cursor);

// Cancellations of sales already sent (by "online_upto"), after the void
// cursor and at most 500, then new sales above "online_upto" in the room
// left. In the payload the new sales come first. Read it inside one
// transaction, so that the sales and the cursor agree.
OnlineBatch onlineNext(Querier& q);

}  // namespace zemora
