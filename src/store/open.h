// Opening the shop database: fixed connection settings, a health check and
// the schema migrations.
#pragma once

#include <memory>
#include <string>

#include "store/db.h"

namespace zemora {

// Run on every new connection of the shop database.
inline constexpr const char* kConnectionSettings =
    "PRAGMA busy_timeout=15000; PRAGMA foreign_keys=ON; PRAGMA synchronous=FULL;";

// The "file:" URI for `path`, with `params` appended after "?" when given.
std::string sqliteURI(const std::string& path, const std::string& params = "");

// Opens, checks and migrates the database at `path`. Throws with a message
// for the shop owner ("database file is damaged (...); restore a backup").
std::unique_ptr<Pool> openDB(const std::string& path);

// Applies the migrations the database has not had yet.
void migrate(Pool& db);

// The number of migrations this build knows.
int schemaVersion();

}  // namespace zemora
