#include "online/after_restore.h"

#include "app/app.h"
#include "online/state.h"
#include "store/settings.h"

namespace zemora {

// Runs under the restore's exclusive lock: it uses the database directly.
// The restored data is sent again in full under a new epoch, so the service
// can replace what it held.
void onlineAfterRestore(App& app, const std::string& earlierOnlineOn) {
  if (!app.db) return;
  withTx(*app.db, [&](Tx& tx) {
    setSettings(tx, {{"online_upto", "0"},
                     {"online_voids_since", ""},
                     {"online_error", ""},
                     {"online_on", earlierOnlineOn},
                     {"online_epoch", newEpoch()}});
  });
  onlineNudge(app, "sync");
}

}  // namespace zemora
