// The online client's state in the settings table, and the credential.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "store/db.h"

namespace zemora {

struct App;

struct OnlineToken {
  std::string token;   // set when switched on and a key is at hand
  std::string reason;  // set when switched on but there is no key
};

// The credential when "online_on" is "1"; its absence explained when on;
// neither when off.
OnlineToken onlineToken(App& app, querier& q);

// The credential, or 400 with the reason (or "Switch on ... first.").
std::string onlineReady(App& app, querier& q);

// 16 lower-case hex digits from the secure random source.
std::string newEpoch();

// The status object the web client shows.
json onlineStatusObject(App& app, querier& q);

// Wakes the sending task; never waits (a full queue drops the nudge).
void onlineNudge(App& app, const std::string& what);

}  // namespace zemora
