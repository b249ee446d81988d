// Backup file names and the time of the newest backup.
#pragma once

#include <string>

namespace zemora {

// True for a backup's file name: "zemora-YYYYMMDD-HHMMSS.db" with an
// optional "-reason" of lower-case letters, digits and hyphens before ".db".
bool isBackupName(const std::string& name);

// The newest modification time among the backups in the data folder's
// "backups" folder, as local "YYYY-MM-DD HH:MM:SS"; "" when there is none
// or the folder cannot be read.
std::string lastBackupTime(const std::string& dataDir);

}  // namespace zemora
