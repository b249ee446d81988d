// GET /api/alerts: what the client's warning badges show, polled by every
// signed-in screen.
#include "backup/last_backup.h"
#include "reports/handlers.h"
#include "reports/low_stock.h"
#include "store/context.h"

namespace zemora {

Reply alerts(Context& ctx, Request& req, const User* user) {
  Pool& db = *ctx.db;
  json out = {
      {"low_stock", lowStockList(db, LowOrder::kStock, 50)},
      {"low_count", lowStockCount(db)},
      {"open_count",
       db.queryInt("SELECT id FROM stock_counts WHERE status = 'open' ORDER BY id DESC LIMIT 1")},
  };
  if (IsAdmin(user)) out["last_backup"] = lastBackupTime(ctx.dataDir);
  return out;
}

}  // namespace zemora
