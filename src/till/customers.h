// Customers, their credit and their payments.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

// Customer request handlers; they take Context by reference, so this forward declaration is enough
// here, and customers.cpp includes store/context.h to use its members.
struct Context;

Reply listCustomers(Context& ctx, Request& req, const User* user);
Reply createCustomer(Context& ctx, Request& req, const User* user);
Reply getCustomer(Context& ctx, Request& req, const User* user);
Reply updateCustomer(Context& ctx, Request& req, const User* user);
Reply customerPayment(Context& ctx, Request& req, const User* user);

}  // namespace zemora
