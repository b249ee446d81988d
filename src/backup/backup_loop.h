// The backup task and the backup made at shutdown.
#pragma once

#include <chrono>
#include <string>

#include "backup/backups.h"
#include "util/stop_signal.h"

namespace zemora {

struct Context;

struct BackupSchedule {
  std::chrono::milliseconds first{std::chrono::seconds(20)};  // "start", after start-up
  std::chrono::milliseconds every{std::chrono::hours(2)};     // "auto", after that
};

// Runs until `stop` closes: a "start" backup after the first wait, then an
// "auto" one at a fixed rate counted from it.
void backupLoop(Context& ctx, Backups& backups, StopSignal& stop, BackupSchedule schedule = {});

// One scheduled backup under the shared lock; skipped while no database is
// open or before the shop is set up. Failures are only logged.
void scheduledBackup(Context& ctx, Backups& backups, const std::string& reason);

// The backup made at shutdown, after the server has stopped; failures are
// only logged.
void exitBackup(Context& ctx, Backups& backups);

}  // namespace zemora
