/*
 * Answers the admin requests that switch the online service on and off, pair phones, sign them out
 * and start or list backups. Pairing, signing out, listing and deleting the online copy call the
 * service while the request waits. Sync and backup only leave a nudge for the background task, so
 * their answer says that the work was requested, not that it is done. Changes to the settings are
 * saved in one transaction with their audit entry.
 */
#include "online/handlers.h"

#include "api/helpers.h"
#include "online/call.h"
#include "online/online_backup.h"
#include "online/state.h"
#include "store/audit.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/error.h"

namespace zemora {

Reply onlineStatus(Context& ctx, OnlineService& online, Request&, const User*) {
  return onlineStatusObject(online, *ctx.db);
}

Reply onlineOn(Context& ctx, OnlineService& online, Request&, const User* user) {
  if (online.base.empty())
    throw ApiError(400, "Zemora POS Online is not available in this copy of the program.");
  // Both cursors go back to the start, so with the new epoch every sale counts as unsent. The old
  // error texts are cleared in the same step.
  withTx(*ctx.db, [&](Tx& tx) {
    setSettings(tx, {{"online_on", "1"},
                     {"online_upto", "0"},
                     {"online_voids_since", ""},
                     {"online_error", ""},
                     {"online_backup_error", ""},
                     {"online_epoch", newEpoch()}});
    audit(tx, user, "online.on", 0, "");
  });
  // Nudged only after the transaction has ended, so that the task finds the new settings when it
  // wakes.
  onlineNudge(online, "sync");
  return onlineStatusObject(online, *ctx.db);
}

// With "delete" the service is asked first, and a failed call throws before any setting changes:
// the shop stays on and can try again. Without it nothing is sent and only the local settings
// change.
Reply onlineOff(Context& ctx, OnlineService& online, Request& req, const User* user) {
  json body = readJSON(req);
  if (!body.is_object()) throw ApiError(400, "Invalid request: expected an object");
  bool del = jsonBool(body, "delete");
  if (del) {
    OnlineToken t = onlineToken(ctx, *ctx.db);
    if (t.token.empty()) {
      std::string why = t.reason.empty() ? "Zemora POS Online is already off." : t.reason;
      throw ApiError(400, "The online copy could not be deleted: " + why);
    }
    OnlineRequest call;
    call.path = "/v1/online/off";
    call.token = t.token;
    call.body = R"({"delete":true})";
    call.hasBody = true;
    call.timeout = std::chrono::seconds(30);
    onlineCall(online.base, call);
  }
  withTx(*ctx.db, [&](Tx& tx) {
    setSettings(tx, {{"online_on", "0"}, {"online_error", ""}, {"online_phones", "0"}});
    audit(tx, user, "online.off", 0, "", {{"deleted", del}});
  });
  return onlineStatusObject(online, *ctx.db);
}

Reply onlinePair(Context& ctx, OnlineService& online, Request&, const User* user) {
  std::string token = onlineReady(ctx, *ctx.db);
  json answer;
  OnlineRequest call;
  call.path = "/v1/online/pair";
  call.token = token;
  call.answer = &answer;
  call.timeout = std::chrono::seconds(20);
  onlineCall(online.base, call);
  audit(*ctx.db, user, "online.pair", 0, "");
  return answer;
}

Reply onlineSignoutAll(Context& ctx, OnlineService& online, Request&, const User* user) {
  std::string token = onlineReady(ctx, *ctx.db);
  json answer;
  OnlineRequest call;
  call.path = "/v1/online/signout-all";
  call.token = token;
  call.answer = &answer;
  call.timeout = std::chrono::seconds(20);
  onlineCall(online.base, call);
  // Stays 0 when the answer has no whole number in "signed_out"; the phones count is set to 0
  // either way.
  int64_t out = 0;
  if (answer.is_object() && answer.contains("signed_out") &&
      answer["signed_out"].is_number_integer())
    out = answer["signed_out"].get<int64_t>();
  withTx(*ctx.db, [&](Tx& tx) {
    setSettings(tx, {{"online_phones", "0"}});
    audit(tx, user, "online.signout_all", 0, "", {{"phones", out}});
  });
  return json{{"signed_out", out}};
}

Reply onlineSyncNow(Context& ctx, OnlineService& online, Request&, const User*) {
  // The token is not used here: the task fetches its own through onlineToken when it makes its
  // pass.
  onlineReady(ctx, *ctx.db);
  onlineNudge(online, "sync");
  return json{{"ok", true}};
}

Reply onlineBackupNow(Context& ctx, OnlineService& online, Request&, const User*) {
  onlineReady(ctx, *ctx.db);
  onlineNudge(online, "backup");
  return json{{"ok", true}};
}

Reply onlineBackupList(Context& ctx, OnlineService& online, Request&, const User*) {
  std::string token = onlineReady(ctx, *ctx.db);
  json answer;
  OnlineRequest call;
  call.method = "GET";
  call.path = "/v1/online/backups";
  call.token = token;
  call.answer = &answer;
  call.timeout = std::chrono::seconds(20);
  onlineCall(online.base, call);
  json out = json::array();
  // An answer of another shape gives an empty list, not an error. Entries that are not objects are
  // skipped, and a missing id or size becomes 0.
  if (answer.is_object() && answer.contains("backups") && answer["backups"].is_array()) {
    for (const json& b : answer["backups"]) {
      if (!b.is_object()) continue;
      std::string made = b.contains("made_at") && b["made_at"].is_string() ? b["made_at"] : "";
      // Empty when the time does not parse; the service's own text is then shown as it came.
      std::string at = rfc3339ToLocal(made);
      out.push_back({{"id", b.contains("id") ? b["id"] : json(0)},
                     {"at", at.empty() ? made : at},
                     {"size", b.contains("size") ? b["size"] : json(0)}});
    }
  }
  return json{{"backups", out}};
}

}  // namespace zemora
