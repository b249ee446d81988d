// Expenses and drawer pay-outs.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

// A forward declaration is enough here, since the three handlers take the context by reference
// alone.
struct Context;

Reply listExpenses(Context& ctx, Request& req, const User* user);
Reply createExpense(Context& ctx, Request& req, const User* user);
Reply deleteExpense(Context& ctx, Request& req, const User* user);

}  // namespace zemora
