// What the opener needs from the updater: where the new version is offered.
#pragma once

#include <optional>
#include <string>

namespace zemora {

struct App;

// The download address of a new version the updater has found; nullopt
// when none is waiting.
std::optional<std::string> waitingUpdateURL(App& app);

}  // namespace zemora
