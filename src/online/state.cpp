/*
 * Decides from the settings and the key file whether the online service can be used, and reports
 * its state. The lookup ends in a token, a reason, or neither when switched off; onlineReady turns
 * the last two into a 400, so its callers get a usable token or an exception. Epoch ids and
 * wake-ups for the sending task are made here too.
 */
#include "online/state.h"

#include "online/key.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/crypto.h"
#include "util/error.h"

namespace zemora {

OnlineToken onlineToken(Context& ctx, Querier& q) {
  if (setting(q, "online_on") != "1") return {};
  OnlineKey key = readOnlineKey(ctx.dataDir);
  return {key.token, key.reason};
}

std::string onlineReady(Context& ctx, Querier& q) {
  OnlineToken t = onlineToken(ctx, q);
  if (!t.token.empty()) return t.token;
  if (!t.reason.empty()) throw ApiError(400, t.reason);
  throw ApiError(400, "Switch on Zemora POS Online first.");
}

std::string newEpoch() {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : randomBytes(8)) {
    // High half first: byte 0xa7 gives "a" (10), then "7".
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

json onlineStatusObject(const OnlineService& online, Querier& q) {
  json s = settings(q);
  auto text = [&](const char* k) { return s.value(k, std::string()); };
  bool on = text("online_on") == "1";
  int64_t upto = settingInt(q, "online_upto");
  // "pending" counts sales with an id above the sync cursor. "error" is blanked while switched
  // off, but "backup_error" is still shown.
  return {
      {"available", !online.base.empty()},
      {"on", on},
      {"last_sync", text("online_last_sync")},
      {"last_backup", text("online_last_backup")},
      {"backup_size", settingInt(q, "online_backup_size")},
      {"pending", q.queryInt("SELECT COUNT(*) FROM sales WHERE id > ?", {upto})},
      {"phones", settingInt(q, "online_phones")},
      {"error", on ? text("online_error") : std::string()},
      {"backup_error", text("online_backup_error")},
      {"site", online.base.empty() ? std::string() : online.base + "/shop"},
  };
}

void onlineNudge(OnlineService& online, const std::string& what) {
  online.nudge.tryPush(what);
}

}  // namespace zemora
