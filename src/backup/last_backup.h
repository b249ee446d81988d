// Backup file names and the time of the newest backup.
#pragma once

#include <string>

namespace zemora {

// True for a backup's file name: "zemora-YYYYMMDD-HHMMSS.db" with an
// optional "-reason" of lower-case letters, digits and hyphens before ".db".
bool isBackupName(const std::string& name);

// Whether backup `a` was made before backup `b`: by name, except that the
// numbered siblings of a name made in the same second ("-2.db", "-3.db")
// come after it and in their order.
bool madeBefore(const std::string& a, const std::string& b);

// The newest modification time among the backups in the data folder's
// "backups" folder, as local "YYYY-MM-DD HH:MM:SS"; "" when there is none
// or the folder cannot be read.
std::string lastBackupTime(const std::string& dataDir);

}  // namespace zemora
