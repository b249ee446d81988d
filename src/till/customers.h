// Customers, their credit and their payments.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct App;

Reply listCustomers(App& app, Request& req, const User* user);
Reply createCustomer(App& app, Request& req, const User* user);
Reply getCustomer(App& app, Request& req, const User* user);
Reply updateCustomer(App& app, Request& req, const User* user);
Reply customerPayment(App& app, Request& req, const User* user);

}  // namespace zemora
