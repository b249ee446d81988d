// The schema objects this program's migrations make, to tell a shop's own
// backup from a file that carries something else.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace zemora {

// Empty when the open database holds exactly the tables, indexes and
// triggers that this program's migrations leave at schema `version`, each
// with the very same SQL text; otherwise a sentence naming the first
// difference. A file newer than this program must hold every object of the
// latest stage unchanged and may add tables of its own with their indexes,
// never triggers or views, nor indexes on the tables this program uses.
std::string schemaDifference(sqlite3* db, int64_t version);

}  // namespace zemora
