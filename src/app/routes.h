// The route table: every API endpoint with its access level, bound to the
// state its handler needs, and the request handler built from it.
#pragma once

#include <memory>
#include <vector>

#include "api/router.h"
#include "app/app.h"

namespace zemora {

std::vector<Route> apiRoutes(App& app);

// The request handler over `routes`, with the app's web files and sessions.
std::unique_ptr<Router> makeRouter(App& app, std::vector<Route> routes);

}  // namespace zemora
