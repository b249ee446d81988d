/*
 * Turns one event into one row of audit_log. The details become text or NULL first, then a single
 * INSERT runs on the Querier the caller passed, so inside a transaction the record commits or
 * rolls back with the caller's other changes.
 */
#include "store/audit.h"

#include "store/clock.h"
#include "util/log.h"

namespace zemora {

void audit(Querier& q, const User* user, const std::string& action, int64_t entityId,
           const std::string& entity, const json& details) {
  json detailText = nullptr;
  if (details.is_string()) {
    detailText = details;
  } else if (!details.is_null()) {
    try {
      detailText = details.dump();
    } catch (const std::exception&) {
      detailText = nullptr;  // cannot be encoded (bad UTF-8): no details
    }
  }
  try {
    // A missing user, a blank entity and an entityId of zero or less are stored as NULL.
    q.insert(
        "INSERT INTO audit_log(at, user_id, username, action, entity, entity_id, details) "
        "VALUES(?,?,?,?,?,?,?)",
        {nowStr(), user ? json(user->id) : json(nullptr),
         user ? json(user->username) : json(nullptr), action, nullStr(entity),
         entityId > 0 ? json(entityId) : json(nullptr), detailText});
  } catch (const std::exception& e) {
    logLine(std::string("audit write failed: ") + e.what());
    if (dynamic_cast<Tx*>(&q)) throw;
  }
}

}  // namespace zemora
