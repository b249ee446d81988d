// The route table: every API endpoint with its access level.
#pragma once

#include <vector>

#include "api/router.h"

namespace zemora {

std::vector<Route> apiRoutes();

}  // namespace zemora
