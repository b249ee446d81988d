// Making, keeping and pruning copies of the shop database.
#pragma once

#include <string>

namespace zemora {

struct App;

// Makes one backup of the live database in the data folder's "backups"
// folder (and the extra folder when one is set) and gives the new file's
// name. Throws std::runtime_error with the reason on failure.
std::string createBackup(App& app, const std::string& reason);

// Deletes the oldest backups of `folder` until `keep` remain.
void pruneBackups(const std::string& folder, int keep);

// Copies a file; throws std::runtime_error with the reason on failure.
void copyFile(const std::string& from, const std::string& to);

}  // namespace zemora
