#include "sales/cart_events.h"

#include "api/helpers.h"
#include "store/audit.h"
#include "store/context.h"
#include "util/error.h"

namespace zemora {
namespace {

// The audit log never shrinks, so one event may not bloat it.
constexpr size_t kMaxDetails = 64 * 1024;
// A body this large cannot hold details that fit; refusing it unread keeps
// the copy made to measure the details small.
constexpr size_t kMaxBody = 2 * kMaxDetails;

}  // namespace

Reply cartEvent(Context& ctx, Request& req, const User* user) {
  if (req.body().size() > kMaxBody) throw ApiError(400, "The cart event details are too large.");
  json body = readJSON(req);
  std::string action = jsonStr(body, "action");
  if (action != "clear_cart" && action != "reduce_qty" && action != "remove_item")
    throw ApiError(400, "unknown cart action");
  auto it = body.find("details");
  if (it == body.end() || !it->is_object())
    throw ApiError(400, "Invalid request: \"details\" must be an object");
  std::string details;
  try {
    details = it->dump();
  } catch (const json::exception&) {
    throw ApiError(400, "Invalid request: \"details\" is not valid text");
  }
  if (details.size() > kMaxDetails) throw ApiError(400, "The cart event details are too large.");
  audit(*ctx.db, user, "cart." + action, 0, "", *it);
  return {};
}

}  // namespace zemora
