#include "app/routes.h"

#include "accounts/auth_api.h"
#include "accounts/users_api.h"
#include "store/settings_api.h"
#include "till/customers.h"
#include "till/expenses.h"
#include "till/shifts.h"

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
      {"GET", "/api/shifts/current", kSignedIn, currentShift},
      {"POST", "/api/shifts", kSignedIn, openShift},
      {"POST", "/api/shifts/{id}/close", kSignedIn, closeShift},
      {"GET", "/api/shifts", kAdmin, listShifts},
      {"GET", "/api/shifts/{id}", kAdmin, getShift},
      {"GET", "/api/expenses", kSignedIn, listExpenses},
      {"POST", "/api/expenses", kSignedIn, createExpense},
      {"DELETE", "/api/expenses/{id}", kAdmin, deleteExpense},
      {"GET", "/api/customers", kSignedIn, listCustomers},
      {"POST", "/api/customers", kSignedIn, createCustomer},
      {"GET", "/api/customers/{id}", kSignedIn, getCustomer},
      {"PUT", "/api/customers/{id}", kAdmin, updateCustomer},
      {"POST", "/api/customers/{id}/payments", kSignedIn, customerPayment},
  };
}

}  // namespace zemora
