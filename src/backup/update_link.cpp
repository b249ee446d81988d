#include "backup/update_link.h"

#include "app/app.h"

namespace zemora {

// The updater does not keep a found version yet: nothing is ever waiting.
std::optional<std::string> waitingUpdateURL(App&) {
  return std::nullopt;
}

}  // namespace zemora
