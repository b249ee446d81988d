// Expenses and drawer pay-outs.
#pragma once

#include "accounts/user.h"
#include "api/request.h"

namespace zemora {

struct App;

Reply listExpenses(App& app, Request& req, const User* user);
Reply createExpense(App& app, Request& req, const User* user);
Reply deleteExpense(App& app, Request& req, const User* user);

}  // namespace zemora
