#include <gtest/gtest.h>

#include "api/error.h"
#include "store/clock.h"
#include "store/db.h"
#include "store/open.h"
#include "support/temp_dir.h"

namespace zemora {
namespace {

using test::TempDir;

TEST(SqliteURI, EscapesTheCharactersAUriGivesMeaningTo) {
  struct Case {
    const char* path;
    const char* params;
    const char* want;
  } cases[] = {
      {"/data/zemora.db", "", "file:/data/zemora.db"},
      {"/my shop/zemora.db", "", "file:/my%20shop/zemora.db"},
      {"/a%b?c#d/z.db", "_txlock=immediate", "file:/a%25b%3fc%23d/z.db?_txlock=immediate"},
      {"C:\\Users\\ama\\zemora.db", "", "file:C:/Users/ama/zemora.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(sqliteURI(c.path, c.params), c.want) << c.path;
}

TEST(OpenDB, NewFileGetsEveryMigration) {
  TempDir dir;
  auto db = openDB(dir / "zemora.db");
  EXPECT_EQ(db->queryInt("PRAGMA user_version"), 3);
  EXPECT_EQ(db->queryText("PRAGMA journal_mode").value_or(""), "wal");
  EXPECT_EQ(db->queryInt("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(db->queryInt("PRAGMA busy_timeout"), 15000);
  EXPECT_EQ(db->queryInt("PRAGMA synchronous"), 2);  // FULL
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), 8);
}

}  // namespace
}  // namespace zemora
