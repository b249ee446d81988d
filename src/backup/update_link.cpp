#include "backup/update_link.h"

#include "app/app.h"
#include "update/update.h"

namespace zemora {

// The download address of the newer version the updater has found; the
// updater only keeps addresses it may download from.
std::optional<std::string> waitingUpdateURL(App& app) {
  auto info = currentUpdate(app);
  if (!info || info->url.empty()) return std::nullopt;
  return info->url;
}

}  // namespace zemora
