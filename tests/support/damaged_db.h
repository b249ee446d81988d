// A database file with damage that SQLite's quick check reports.
#pragma once

#include <string>

namespace zemora::test {

// Makes the shop database at `path` with a NULL in a NOT NULL column,
// written behind SQLite's back: "NULL value in filler.x".
void makeDamagedDatabase(const std::string& path);

}  // namespace zemora::test
