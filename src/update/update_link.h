// What the opener needs from the updater: where the new version is offered.
#pragma once

#include <optional>
#include <string>

#include "update/updater.h"

namespace zemora {

// The download address of a new version the updater has found; nullopt
// when none is waiting.
std::optional<std::string> waitingUpdateURL(Updater& u);

}  // namespace zemora
