// The report answers: dashboard and alerts, the period reports, the stock
// list, the day summary, the monthly figures and the audit view. All read
// only; every figure is computed from the database at the moment of asking.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct App;

Reply dashboard(App& app, Request& req, const User* user);
Reply alerts(App& app, Request& req, const User* user);
Reply summaryReport(App& app, Request& req, const User* user);
Reply productReport(App& app, Request& req, const User* user);
Reply staffReport(App& app, Request& req, const User* user);
Reply stockReport(App& app, Request& req, const User* user);
Reply apiDay(App& app, Request& req, const User* user);
Reply monthlyReport(App& app, Request& req, const User* user);
Reply auditLog(App& app, Request& req, const User* user);

}  // namespace zemora
