#include "backup/backups.h"

#include <stdexcept>

namespace zemora {

// Placeholders until the backup task lands.
std::string createBackup(App&, const std::string&) {
  throw std::runtime_error("backups are not available yet");
}

void pruneBackups(const std::string&, int) {}

void copyFile(const std::string&, const std::string&) {
  throw std::runtime_error("copying is not available yet");
}

}  // namespace zemora
