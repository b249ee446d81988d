/*
 * Saves the settings sent as a JSON object of texts and answers with the client's settings as they
 * then stand. Values are checked and collected first and written in one call, so one bad value
 * means none is saved.
 */
#include "accounts/settings_api.h"

#include "api/helpers.h"
#include "store/audit.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {

Reply saveSettings(Context& ctx, Request& req, const User* user) {
  json body = readJSON(req);
  if (!body.is_object()) throw ApiError(400, "Invalid request: expected a JSON object");
  for (auto& [key, value] : body.items())
    if (!value.is_string())
      throw ApiError(400, strf("Invalid request: \"%s\" must be a text", key.c_str()));

  withTx(*ctx.db, [&](Tx& tx) {
    json changed = json::object();
    for (auto& [key, value] : body.items()) {
      // A key that is not editable is passed over without an error.
      if (!isEditableSetting(key)) continue;
      std::string v = trim(value.get<std::string>());
      if (key == "shop_name" && v.empty()) throw ApiError(400, "The shop name cannot be empty.");
      checkSettingValue(key, v);
      if (setting(tx, key) == v) continue;
      changed[key] = v;
    }
    // Values equal to the stored ones were left out above, so an unchanged form adds no audit
    // entry.
    if (changed.empty()) return;
    setSettings(tx, changed);
    audit(tx, user, "settings.update", 0, "", changed);
  });
  return clientSettings(*ctx.db);
}

}  // namespace zemora
