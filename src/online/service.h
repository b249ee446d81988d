// The online service as this program reaches it: its address, and the
// wake-ups of the sending task.
#pragma once

#include <string>

#include "util/nudge_queue.h"

namespace zemora {

struct OnlineService {
  std::string base;  // the service's address, without a trailing "/"; "" when none
  // "sale", "sync" or "backup"; a full queue drops the wake-up.
  NudgeQueue nudge{4};
};

}  // namespace zemora
