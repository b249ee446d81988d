// GET /api/alerts: what the client's warning badges show, polled by every
// signed-in screen.
#include "app/app.h"
#include "backup/last_backup.h"
#include "reports/handlers.h"
#include "reports/low_stock.h"

namespace zemora {

Reply alerts(App& app, Request& req, const User* user) {
  Pool& db = *app.db;
  json out = {
      {"low_stock", lowStockList(db, LowOrder::kStock, 50)},
      {"low_count", lowStockCount(db)},
      {"open_count",
       db.queryInt("SELECT id FROM stock_counts WHERE status = 'open' ORDER BY id DESC LIMIT 1")},
  };
  if (IsAdmin(user)) out["last_backup"] = lastBackupTime(app.dataDir);
  return out;
}

}  // namespace zemora
