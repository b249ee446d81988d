#include "backup/backup_loop.h"

#include <shared_mutex>

#include "backup/backups.h"
#include "store/context.h"
#include "store/settings.h"
#include "util/log.h"

namespace zemora {

void scheduledBackup(Context& ctx, Backups& backups, const std::string& reason) {
  std::shared_lock lock(ctx.mu);
  if (!ctx.db) return;
  try {
    if (setting(*ctx.db, "setup_done") != "1") return;
    createBackup(ctx, backups, reason);
  } catch (const std::exception& e) {
    logLine(std::string("auto backup: ") + e.what());
  }
}

void exitBackup(Context& ctx, Backups& backups) {
  std::shared_lock lock(ctx.mu);
  if (!ctx.db) return;
  try {
    createBackup(ctx, backups, "exit");
  } catch (const std::exception& e) {
    logLine(std::string("exit backup: ") + e.what());
  }
}

void backupLoop(Context& ctx, Backups& backups, StopSignal& stop, BackupSchedule schedule) {
  // Shutdown in the first wait ends the task: the exit backup follows anyway.
  if (stop.waitUntil(std::chrono::steady_clock::now() + schedule.first)) return;
  scheduledBackup(ctx, backups, "start");
  auto next = std::chrono::steady_clock::now() + schedule.every;
  while (!stop.waitUntil(next)) {
    scheduledBackup(ctx, backups, "auto");
    next += schedule.every;
    // A backup that overran its slot is not followed by a burst of others.
    auto now = std::chrono::steady_clock::now();
    if (next < now) next = now + schedule.every;
  }
}

}  // namespace zemora
