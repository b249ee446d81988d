// Checking a backup file and putting it in place of the live database.
#pragma once

#include <string>

#include "backup/backups.h"
#include "store/user.h"

namespace zemora {

struct Context;

// Checks that a file is a database of this program, then brings an older
// one up to date in place. Throws std::runtime_error with the reason when it
// is not, or ApiError 400 with the whole message for a newer program's file
// that this one cannot take.
void openDBReadCheck(const std::string& path);

// Replaces the live database with the named backup. Throws ApiError (400/404)
// for a bad name or file, std::runtime_error for anything else.
void restoreBackup(Context& ctx, Backups& backups, const std::string& name, const User& user);

}  // namespace zemora
