// The report answers: dashboard and alerts, the period reports, the stock
// list, the day summary, the monthly figures and the audit view. All read
// only; every figure is computed from the database at the moment of asking.
#pragma once

#include "api/request.h"
#include "store/user.h"

namespace zemora {

struct Context;

Reply dashboard(Context& ctx, Request& req, const User* user);
Reply alerts(Context& ctx, Request& req, const User* user);
Reply summaryReport(Context& ctx, Request& req, const User* user);
Reply productReport(Context& ctx, Request& req, const User* user);
Reply staffReport(Context& ctx, Request& req, const User* user);
Reply stockReport(Context& ctx, Request& req, const User* user);
Reply apiDay(Context& ctx, Request& req, const User* user);
Reply monthlyReport(Context& ctx, Request& req, const User* user);
Reply auditLog(Context& ctx, Request& req, const User* user);

}  // namespace zemora
