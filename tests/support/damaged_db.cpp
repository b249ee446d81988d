/*
 * Stores a NULL while the schema allows it, then rewrites the schema text to forbid it.
 */
#include "support/damaged_db.h"

#include "store/open.h"

namespace zemora::test {

void makeDamagedDatabase(const std::string& path) {
  auto db = openDB(path);
  db->exec("CREATE TABLE filler(x)");
  db->exec("INSERT INTO filler VALUES(NULL)");
  Tx tx(*db);
  tx.exec("PRAGMA writable_schema=ON");
  tx.exec("UPDATE sqlite_master SET sql = 'CREATE TABLE filler(x NOT NULL)' WHERE name = 'filler'");
  tx.commit();
  // Moves logged pages into the file, so that it carries the damage by itself.
  db->queryText("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace zemora::test
