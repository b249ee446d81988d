// GET /api/audit: the audit trail, filtered.
#include "api/helpers.h"
#include "reports/handlers.h"
#include "store/context.h"
#include "util/text.h"

namespace zemora {

Reply auditLog(Context& ctx, Request& req, const User* user) {
  DateRange r = dateRange(req);
  std::string sql =
      "SELECT id, at, user_id, username, action, entity, entity_id, details FROM audit_log "
      "WHERE at >= ? AND at < ?";
  Args args = {r.start, r.end};
  if (int64_t who = qInt(req, "user_id", 0); who > 0) {
    sql += " AND user_id = ?";
    args.push_back(who);
  }
  // LIKE on purpose: % and _ act as wildcards, and letters match in either case.
  if (std::string action = req.query("action"); !action.empty()) {
    sql += " AND action LIKE ?";
    args.push_back(action + "%");
  }
  if (std::string q = trim(req.query("q")); !q.empty()) {
    sql += " AND (details LIKE ? OR username LIKE ?)";
    args.push_back("%" + q + "%");
    args.push_back("%" + q + "%");
  }
  sql += " ORDER BY id DESC LIMIT 2000";
  return ctx.db->queryMaps(sql, args);
}

}  // namespace zemora
