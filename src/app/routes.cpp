#include "app/routes.h"

#include "accounts/auth_api.h"
#include "accounts/users_api.h"
#include "store/settings_api.h"

namespace zemora {

std::vector<Route> apiRoutes() {
  return {
      {"GET", "/api/status", kPublic, apiStatus},
      {"POST", "/api/setup", kPublic, apiSetup},
      {"POST", "/api/login", kPublic, apiLogin},
      {"POST", "/api/logout", kPublic, apiLogout},
      {"GET", "/api/me", kSignedIn, apiMe},
      {"POST", "/api/me/password", kSignedIn, changeOwnPassword},
      {"GET", "/api/users", kAdmin, listUsers},
      {"POST", "/api/users", kAdmin, createUser},
      {"PUT", "/api/users/{id}", kAdmin, updateUser},
      {"PUT", "/api/settings", kAdmin, saveSettings},
  };
}

}  // namespace zemora
