/*
 * Refuses an empty target, then passes opener and target as an argument list to spawnDetached.
 */
#include "platform/open_shell.h"

#include "platform/spawn.h"

namespace zemora::platform {

bool openInShell(const std::string& target, std::string& err, const std::string& opener) {
  if (target.empty()) {
    err = "nothing to open";
    return false;
  }
  return spawnDetached({opener, target}, err);
}

}  // namespace zemora::platform
