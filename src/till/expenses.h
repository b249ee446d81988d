// Expenses and drawer pay-outs.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct App;

Reply listExpenses(App& app, Request& req, const User* user);
Reply createExpense(App& app, Request& req, const User* user);
Reply deleteExpense(App& app, Request& req, const User* user);

}  // namespace zemora
