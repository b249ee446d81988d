#include "online/after_restore.h"

#include "online/state.h"
#include "store/settings.h"

namespace zemora {

// Runs under the restore's exclusive lock: it uses the database directly.
// The restored data is sent again in full under a new epoch, so the service
// can replace what it held.
void onlineAfterRestore(Pool& db, OnlineService& online, const std::string& earlierOnlineOn) {
  withTx(db, [&](Tx& tx) {
    setSettings(tx, {{"online_upto", "0"},
                     {"online_voids_since", ""},
                     {"online_error", ""},
                     {"online_on", earlierOnlineOn},
                     {"online_epoch", newEpoch()}});
  });
  onlineNudge(online, "sync");
}

RestoreHook onlineRestoreHook(OnlineService& online) {
  return [&online](Querier* replaced) {
    std::string earlierOnlineOn = replaced ? setting(*replaced, "online_on") : "";
    return [&online, earlierOnlineOn](Pool& restored) {
      onlineAfterRestore(restored, online, earlierOnlineOn);
    };
  };
}

}  // namespace zemora
