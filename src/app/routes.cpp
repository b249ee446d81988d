#include "app/routes.h"

namespace zemora {

std::vector<Route> apiRoutes() {
  return {
      // Each subsystem's endpoints are listed here as they arrive.
  };
}

}  // namespace zemora
