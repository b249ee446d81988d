// Sending the shop's sales to the online service.
#pragma once

#include <string>

#include "online/service.h"

namespace zemora {

struct Context;

inline constexpr int kOnlineMaxBatches = 200;  // batches in one sync

// Sends what is new, batch by batch, advancing the cursors only after the
// service accepted a batch of the current epoch. `forced` sends the first
// batch even when it is empty. Throws on the first failure (stored as
// "online_error").
void onlineSync(Context& ctx, OnlineService& online, const std::string& token, bool forced);

}  // namespace zemora
