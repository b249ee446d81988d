// The environment variable ZEMORA_UPDATE_FEED names the feed to use while the
// setting "update_feed" is empty, in place of the build's own (a technician's
// own feed, or a test's feed on this computer).
#pragma once

#include <string>

namespace zemora {

// The override read once, at the first call; "" when there is none.
const std::string& feedFromEnvironment();

// The feed a value of the variable names: "" when it is unset or blank, or
// names a feed the updater may not fetch from (https anywhere, http only to
// the loopback), which is logged.
std::string feedOverride(const char* value);

}  // namespace zemora
