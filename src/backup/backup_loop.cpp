#include "backup/backup_loop.h"

#include <shared_mutex>

#include "app/app.h"
#include "backup/backups.h"
#include "store/settings.h"
#include "util/log.h"

namespace zemora {

void scheduledBackup(App& app, const std::string& reason) {
  std::shared_lock lock(app.mu);
  if (!app.db) return;
  try {
    if (setting(*app.db, "setup_done") != "1") return;
    createBackup(app, reason);
  } catch (const std::exception& e) {
    logLine(std::string("auto backup: ") + e.what());
  }
}

void exitBackup(App& app) {
  std::shared_lock lock(app.mu);
  if (!app.db) return;
  try {
    createBackup(app, "exit");
  } catch (const std::exception& e) {
    logLine(std::string("exit backup: ") + e.what());
  }
}

void backupLoop(App& app, StopSignal& stop, BackupSchedule schedule) {
  // Shutdown in the first wait ends the task: the exit backup follows anyway.
  if (stop.waitUntil(std::chrono::steady_clock::now() + schedule.first)) return;
  scheduledBackup(app, "start");
  auto next = std::chrono::steady_clock::now() + schedule.every;
  while (!stop.waitUntil(next)) {
    scheduledBackup(app, "auto");
    next += schedule.every;
    // A backup that overran its slot is not followed by a burst of others.
    auto now = std::chrono::steady_clock::now();
    if (next < now) next = now + schedule.every;
  }
}

}  // namespace zemora
