// The schema objects this program's migrations make, to tell a shop's own
// backup from a file that carries something else.
#pragma once

#include <sqlite3.h>

#include <string>

namespace zemora {

// Empty when every table, index, trigger and view in the open database is
// one that some stage of this program's migrations makes (triggers and
// views with the very same SQL, as they run code); otherwise a sentence
// naming the first stranger.
std::string unknownSchemaObject(sqlite3* db);

}  // namespace zemora
