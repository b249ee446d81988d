// What the online service needs to hear after the database was replaced.
#pragma once

#include <string>

namespace zemora {

struct App;

// Called on the restored database with the "online_on" value from before
// the restore, so the computer keeps its own on/off choice.
void onlineAfterRestore(App& app, const std::string& earlierOnlineOn);

}  // namespace zemora
