// Making, keeping and pruning copies of the shop database.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "store/db.h"

namespace zemora {

struct Context;

// Another part of the program that a restore must tell. It is called under
// the restore's exclusive lock with the database about to be replaced (null
// when none is open) and gives what to do on the restored one.
using RestoreHook = std::function<std::function<void(Pool& restored)>(Querier* replaced)>;

// The backup subsystem's own state.
struct Backups {
  std::mutex making;  // one backup at a time
  // Told of every restore, in order.
  std::vector<RestoreHook> restoreHooks;
};

// Makes one backup of the live database in the data folder's "backups"
// folder (and the extra folder when one is set) and gives the new file's
// name. The pruning that follows never deletes the backup named `spare`
// (the one a restore is about to put in place). Throws std::runtime_error
// with the reason on failure.
std::string createBackup(Context& ctx, Backups& backups, const std::string& reason,
                         const std::string& spare = "");

// Deletes the oldest backups of `folder` until `keep` remain, never
// "before-restore" copies nor the backup named `spare`, which do not count.
void pruneBackups(const std::string& folder, int keep, const std::string& spare = "");

// Copies a file; the copy keeps the source's permission bits. Throws
// std::runtime_error with the reason on failure.
void copyFile(const std::string& from, const std::string& to);

// The same, but the copy is readable by the owner alone whatever the
// source's bits: for files that become the shop's live database.
void copyFilePrivately(const std::string& from, const std::string& to);

}  // namespace zemora
