#include "online/after_restore.h"

namespace zemora {

// Nothing to do until the online service lands.
void onlineAfterRestore(App&, const std::string&) {}

}  // namespace zemora
