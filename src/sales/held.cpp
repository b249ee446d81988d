/*
 * Parks unfinished bills as rows of text and lists or deletes them. Ownership is enforced in the
 * SQL: unless the user is an admin, the queries are narrowed to the user's own rows.
 */
#include "sales/held.h"

#include "api/helpers.h"
#include "store/clock.h"
#include "store/context.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {
namespace {

constexpr size_t kMinPayload = 2;
constexpr size_t kMaxPayload = 1048576;

}  // namespace

Reply listHeld(Context& ctx, Request& req, const User* user) {
  // The left join keeps a bill in the list, with a null cashier, when its user row is missing.
  std::string sql =
      "SELECT h.id, h.created_at, h.label, h.payload, h.user_id, u.full_name AS cashier "
      "FROM held_sales h LEFT JOIN users u ON u.id = h.user_id";
  Args args;
  if (!IsAdmin(user)) {
    sql += " WHERE h.user_id = ?";
    args.push_back(user->id);
  }
  sql += " ORDER BY h.id";
  return ctx.db->queryMaps(sql, args);
}

Reply holdSale(Context& ctx, Request& req, const User* user) {
  json body = readJSON(req);
  std::string label = jsonStr(body, "label");
  std::string payload = jsonStr(body, "payload");
  // Sizes are in bytes and both ends are allowed; text outside them is refused with the same
  // message. The content itself is not parsed.
  if (payload.size() < kMinPayload || payload.size() > kMaxPayload)
    throw ApiError(400, "Nothing to hold.");
  checkLength(trim(label), kMaxName, "label");
  int64_t id =
      ctx.db->insert("INSERT INTO held_sales(user_id, created_at, label, payload) VALUES(?,?,?,?)",
                     {user->id, nowStr(), nullStr(label), payload});
  return json{{"id", id}};
}

Reply deleteHeld(Context& ctx, Request& req, const User* user) {
  int64_t id = pathID(req, "id");
  // Deleted rows are not counted, so an unknown id and another user's bill get the same empty
  // answer as a real deletion.
  if (IsAdmin(user))
    ctx.db->exec("DELETE FROM held_sales WHERE id = ?", {id});
  else
    ctx.db->exec("DELETE FROM held_sales WHERE id = ? AND user_id = ?", {id, user->id});
  return {};
}

}  // namespace zemora
