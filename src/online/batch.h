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

// New sales above "online_upto" (at most 500), then, when there is room,
// cancellations of sales already sent, after the void cursor.
OnlineBatch onlineNext(querier& q);

}  // namespace zemora
