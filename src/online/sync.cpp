#include "online/sync.h"

#include <chrono>
#include <mutex>
#include <shared_mutex>

#include "online/batch.h"
#include "online/call.h"
#include "online/state.h"
#include "store/clock.h"
#include "store/context.h"
#include "store/settings.h"

namespace zemora {

namespace {

// A sync with nothing new still goes out after this much silence, so the
// phone count and the last-sync time stay fresh.
constexpr auto kQuietSync = std::chrono::minutes(10);

bool longAgo(const std::string& when) {
  auto t = parseLocalTime(when);
  return !t || clockNow() - *t > kQuietSync;
}

}  // namespace

void onlineSync(Context& ctx, OnlineService& online, const std::string& token, bool forced) {
  for (int n = 0; n < kOnlineMaxBatches; n++) {
    OnlineBatch batch;
    std::string lastSync;
    {
      std::shared_lock lock(ctx.mu);
      if (!ctx.db) throw std::runtime_error("database closed");
      batch = withTx(*ctx.db, [&](Tx& tx) {
        if (setting(tx, "online_epoch").empty()) setSettings(tx, {{"online_epoch", newEpoch()}});
        return onlineNext(tx);
      });
      lastSync = setting(*ctx.db, "online_last_sync");
    }
    if (batch.count == 0 && (n > 0 || !(forced || longAgo(lastSync)))) return;

    json answer;
    std::string epoch = batch.payload["epoch"];
    try {
      OnlineRequest req;
      req.path = "/v1/online/sync";
      req.token = token;
      req.body = batch.payload.dump();
      req.hasBody = true;
      req.timeout = std::chrono::seconds(60);
      req.answer = &answer;
      onlineCall(online.base, req);
    } catch (const std::exception& e) {
      std::shared_lock lock(ctx.mu);
      if (!ctx.db) throw std::runtime_error("database closed");
      setSettings(*ctx.db, {{"online_error", e.what()}});
      throw;
    }
    int64_t phones = 0;
    if (answer.is_object() && answer.contains("phones") && answer["phones"].is_number_integer())
      phones = answer["phones"].get<int64_t>();

    {
      std::shared_lock lock(ctx.mu);
      if (!ctx.db) throw std::runtime_error("database closed");
      // The epoch check and the cursor writes commit together: data that
      // changed epoch meanwhile (a restore, off and on) keeps its own cursors.
      bool current = withTx(*ctx.db, [&](Tx& tx) {
        if (setting(tx, "online_epoch") != epoch) return false;
        setSettings(tx, {{"online_error", ""},
                         {"online_upto", std::to_string(batch.upto)},
                         {"online_voids_since", batch.voidsSince},
                         {"online_last_sync", nowStr()},
                         {"online_phones", std::to_string(phones)}});
        return true;
      });
      if (!current) return;  // the next pass starts over under the new epoch
    }
    if (batch.count < size_t(kOnlineBatch)) return;
  }
}

}  // namespace zemora
