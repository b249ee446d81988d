#include "backup/restore.h"

#include <stdexcept>

namespace zemora {

// Placeholders until restoring lands.
void openDBReadCheck(const std::string&) {
  throw std::runtime_error("checking backups is not available yet");
}

void restoreBackup(App&, const std::string&, const User&) {
  throw std::runtime_error("restoring is not available yet");
}

}  // namespace zemora
