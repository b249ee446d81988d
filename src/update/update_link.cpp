#include "update/update_link.h"

#include "update/update.h"

namespace zemora {

// The download address of the newer version the updater has found; the
// updater only keeps addresses it may download from.
std::optional<std::string> waitingUpdateURL(Updater& u) {
  auto info = currentUpdate(u);
  if (!info || info->url.empty()) return std::nullopt;
  return info->url;
}

}  // namespace zemora
