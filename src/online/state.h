// The online client's state in the settings table, and the credential.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "online/service.h"
#include "store/db.h"

namespace zemora {

struct Context;

struct OnlineToken {
  std::string token;   // set when switched on and a key is at hand
  std::string reason;  // set when switched on but there is no key
};

// The credential when "online_on" is "1"; its absence explained when on;
// neither when off.
OnlineToken onlineToken(Context& ctx, Querier& q);

// The credential, or 400 with the reason (or "Switch on ... first.").
std::string onlineReady(Context& ctx, Querier& q);

// 16 lower-case hex digits from the secure random source.
std::string newEpoch();

// The status object the web client shows.
json onlineStatusObject(const OnlineService& online, Querier& q);

// Wakes the sending task; never waits (a full queue drops the nudge).
void onlineNudge(OnlineService& online, const std::string& what);

}  // namespace zemora
