/*
 * Builds the table of API routes and the router that serves it. A row pairs a method and path
 * pattern with an access level and a handler, and may add limits on what the request carries.
 * Handlers that need a subsystem's state get it bound here, so they name the part they use and not
 * the whole App. apiRoutes comes first and its result goes into makeRouter, which adds the web
 * files and the session lookup. Table and router both hold references into the App, so it has to
 * outlive them.
 */
#include "app/routes.h"

#include "accounts/auth_api.h"
#include "accounts/session.h"
#include "accounts/settings_api.h"
#include "accounts/users_api.h"
#include "backup/backups_api.h"
#include "backup/exports.h"
#include "backup/open_path.h"
#include "catalogue/categories.h"
#include "catalogue/import.h"
#include "catalogue/products.h"
#include "catalogue/split.h"
#include "catalogue/till_feed.h"
#include "online/handlers.h"
#include "printing/logo_api.h"
#include "printing/print_day.h"
#include "printing/print_jobs.h"
#include "reports/handlers.h"
#include "sales/cart_events.h"
#include "sales/create_sale.h"
#include "sales/held.h"
#include "sales/lookup.h"
#include "sales/print_count.h"
#include "sales/void_sale.h"
#include "stock/adjust.h"
#include "stock/counts.h"
#include "stock/deliveries.h"
#include "stock/movements.h"
#include "till/customers.h"
#include "till/expenses.h"
#include "till/shifts.h"
#include "update/update_api.h"

namespace zemora {

// The access level belongs to the method and path together, not to the path alone: GET
// /api/customers/{id} is open to kSignedIn, while PUT on the same path takes kAdmin, so a new row
// needs its own choice. Setup and login are kPublic because nobody is signed in yet when they are
// called. Rows that must act on the same state are given the same object: apiLogin and
// changeOwnPassword share app.limiter, and createSale and voidSale share app.online.nudge.
std::vector<Route> apiRoutes(App& app) {
  // A row fills either the fourth or the fifth place with its handler. The two restore rows use
  // the fifth, whose handlers also receive the raw httplib request and response; elsewhere a
  // nullptr there only makes room for the body limit that follows. A row without a limit keeps the
  // default of Route. /api/shifts/current stands ahead of /api/shifts/{id}, a pattern that would
  // fit it as well, so a search from the top meets the literal path first.
  std::vector<Route> routes = {
      {"GET", "/api/status", kPublic, apiStatus},
      {"POST", "/api/setup", kPublic, apiSetup},
      {"POST", "/api/login", kPublic, with(apiLogin, app.limiter), nullptr, kSmallBody},
      {"POST", "/api/logout", kPublic, apiLogout, nullptr, kSmallBody},
      {"GET", "/api/me", kSignedIn, with(apiMe, app.updater)},
      {"POST", "/api/me/password", kSignedIn, with(changeOwnPassword, app.limiter), nullptr,
       kSmallBody},
      {"GET", "/api/users", kAdmin, listUsers},
      {"POST", "/api/users", kAdmin, createUser},
      {"PUT", "/api/users/{id}", kAdmin, updateUser},
      {"PUT", "/api/settings", kAdmin, saveSettings, nullptr, kLargeJsonBody},
      {"GET", "/api/logo", kPublic, getLogo},
      {"POST", "/api/logo", kAdmin, uploadLogo, nullptr, kLogoFileLimit + 1},
      {"DELETE", "/api/logo", kAdmin, deleteLogo},
      {"GET", "/api/printers", kSignedIn, apiPrinters},
      {"POST", "/api/print/sale/{id}", kSignedIn, with(printSale, app.logos)},
      {"POST", "/api/print/test", kAdmin, with(printTest, app.logos)},
      {"POST", "/api/print/day", kSignedIn, with(printDay, app.logos)},
      {"GET", "/api/products", kSignedIn, listProducts},
      {"GET", "/api/products/{id}", kSignedIn, getProduct},
      {"GET", "/api/till/products", kSignedIn, with(tillProducts, app.tillFeed)},
      {"POST", "/api/products", kAdmin, createProduct},
      {"PUT", "/api/products/{id}", kAdmin, updateProduct},
      {"POST", "/api/products/{id}/price", kAdmin, changePrice},
      {"POST", "/api/products/{id}/split", kAdmin, splitProduct},
      {"POST", "/api/products/import", kAdmin, importProducts, nullptr, kImportBody, kImportValues},
      {"POST", "/api/products/template", kSignedIn, with(productTemplate, app.folders)},
      {"GET", "/api/categories", kSignedIn, listCategories},
      {"POST", "/api/categories", kAdmin, saveCategory},
      {"PUT", "/api/categories/{id}", kAdmin, saveCategory},
      {"DELETE", "/api/categories/{id}", kAdmin, deleteCategory},
      {"POST", "/api/sales", kSignedIn, with(createSale, app.online.nudge), nullptr,
       kLargeJsonBody},
      {"GET", "/api/sales", kSignedIn, listSales},
      {"GET", "/api/sales/{id}", kSignedIn, getSale},
      {"POST", "/api/sales/{id}/void", kAdmin, with(voidSale, app.online.nudge)},
      {"POST", "/api/sales/{id}/printed", kSignedIn, markPrinted},
      {"GET", "/api/held", kSignedIn, listHeld},
      {"POST", "/api/held", kSignedIn, holdSale, nullptr, kLargeJsonBody},
      {"DELETE", "/api/held/{id}", kSignedIn, deleteHeld},
      {"POST", "/api/cart-events", kSignedIn, cartEvent, nullptr, kLargeJsonBody},
      {"POST", "/api/stock/deliveries", kSignedIn, createDelivery, nullptr, kLargeJsonBody},
      {"GET", "/api/stock/deliveries", kAdmin, listDeliveries},
      {"GET", "/api/stock/deliveries/{id}", kAdmin, getDelivery},
      {"POST", "/api/stock/adjust", kAdmin, adjustStock},
      {"GET", "/api/stock/movements", kAdmin, listMovements},
      {"GET", "/api/stock/counts", kSignedIn, listCounts},
      {"POST", "/api/stock/counts", kAdmin, startCount},
      {"GET", "/api/stock/counts/{id}", kSignedIn, getCount},
      {"PUT", "/api/stock/counts/{id}/items/{pid}", kSignedIn, setCounted},
      {"POST", "/api/stock/counts/{id}/finish", kAdmin, finishCount},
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
      {"GET", "/api/alerts", kSignedIn, alerts},
      {"GET", "/api/reports/dashboard", kAdmin, dashboard},
      {"GET", "/api/reports/summary", kAdmin, summaryReport},
      {"GET", "/api/reports/products", kAdmin, productReport},
      {"GET", "/api/reports/staff", kAdmin, staffReport},
      {"GET", "/api/reports/stock", kAdmin, stockReport},
      {"GET", "/api/reports/day", kAdmin, apiDay},
      {"GET", "/api/reports/monthly", kAdmin, monthlyReport},
      {"GET", "/api/audit", kAdmin, auditLog},
      {"GET", "/api/backups", kAdmin, listBackups},
      {"POST", "/api/backups", kAdmin, with(backupNow, app.backups)},
      {"GET", "/api/backups/{name}/download", kAdmin, downloadBackup},
      {"DELETE", "/api/backups/{name}", kAdmin, deleteBackup},
      {"POST", "/api/backups/upload", kAdmin, uploadBackup, nullptr, kUploadBodyLimit},
      {"POST", "/api/backups/restore", kAdmin, nullptr, with(restoreHandler, app.backups)},
      {"POST", "/api/export", kSignedIn, with(exportCSV, app.folders)},
      {"POST", "/api/system/open", kSignedIn, with(openPath, app.folders)},
      {"GET", "/api/online", kAdmin, with(onlineStatus, app.online)},
      {"POST", "/api/online/on", kAdmin, with(onlineOn, app.online)},
      {"POST", "/api/online/off", kAdmin, with(onlineOff, app.online)},
      {"POST", "/api/online/pair", kAdmin, with(onlinePair, app.online)},
      {"POST", "/api/online/signout-all", kAdmin, with(onlineSignoutAll, app.online)},
      {"POST", "/api/online/sync-now", kAdmin, with(onlineSyncNow, app.online)},
      {"POST", "/api/online/backup-now", kAdmin, with(onlineBackupNow, app.online)},
      {"GET", "/api/online/backups", kAdmin, with(onlineBackupList, app.online)},
      {"POST", "/api/online/backups/{id}/restore", kAdmin, nullptr,
       [&app](Context& ctx, const httplib::Request& http, httplib::Response& res,
              const Request& req) {
         // This handler needs two subsystems, the online service and the backups, and takes them
         // between the context and the request, so a lambda puts the arguments in order. It
         // captures the App by reference and reads both parts when the request comes in.
         onlineRestoreHandler(ctx, app.online, app.backups, http, res, req);
       }},
      {"POST", "/api/update/check", kAdmin, with(checkUpdateNow, app.updater)},
      {"POST", "/api/update/download", kAdmin, with(downloadUpdateNow, app.updater)},
      {"POST", "/api/update/restart", kAdmin, with(restartForUpdate, app.updater)},
  };
  // Reading and removing take no body.
  for (Route& r : routes)
    if (r.method == "GET" || r.method == "DELETE") r.maxBody = kSmallBody;
  // The loop has by now overwritten maxBody in every GET and DELETE row, so a limit written into
  // such a row has no effect. POST and PUT rows keep theirs: the settings PUT stays at
  // kLargeJsonBody.
  return routes;
}

// main calls this while the database may still be opening on another thread, so nothing here may
// rely on ctx.db being set. That is why the session lookup receives the pool as an argument with
// each call instead of capturing one; a captured pool would also be left behind once ctx.db is
// replaced. The session cache is captured by reference, so all requests share the one in the App.
std::unique_ptr<Router> makeRouter(App& app, std::vector<Route> routes) {
  return std::make_unique<Router>(
      app.ctx, std::move(routes), app.webFS,
      [&sessions = app.sessions](Pool& db, const Request& req) { return sessions.user(db, req); });
}

}  // namespace zemora
