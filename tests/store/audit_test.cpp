// The audit writer: how each field is stored, and that a record inside a
// transaction lives and dies with the change it describes.
#include <gtest/gtest.h>

#include "store/audit.h"
#include "store/settings.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::TestServer;

// The highest id is the newest record, so this must run straight after the audit call under test.
json lastRecord(Pool& db) {
  return db.queryMap(
      "SELECT at, user_id, username, action, entity, entity_id, details FROM audit_log "
      "ORDER BY id DESC LIMIT 1");
}

TEST(Audit, StoresEachFieldByItsRule) {
  TestServer server;
  Pool& db = server.db();
  User ama{7, "ama", "Ama Mensah", "admin"};
  // A null user, a blank entity and an id of zero or below are stored as NULL. Text details go in
  // as typed, without JSON quotes; other values are encoded compactly with sorted keys. Bytes that
  // are not UTF-8 cannot be encoded, which costs the record its details but not its other fields.
  struct Case {
    const char* name;
    const User* user;
    int64_t entityId;
    const char* entity;
    json details;
    json wantUser, wantUsername, wantEntity, wantEntityId, wantDetails;
  } cases[] = {
      {"object details, sorted", &ama, 12, "user", json{{"role", "sales"}, {"active", true}}, 7,
       "ama", "user", 12, R"({"active":true,"role":"sales"})"},
      {"text details unchanged", &ama, 3, "sale", "  as typed ", 7, "ama", "sale", 3,
       "  as typed "},
      {"no details, no user", nullptr, 0, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"blank entity, negative id", &ama, -4, "   ", json::array({1, 2}), 7, "ama", nullptr,
       nullptr, "[1,2]"},
      {"details that cannot be encoded", &ama, 1, "user", json{{"name", "\xff\xfe"}}, 7, "ama",
       "user", 1, nullptr},
  };
  for (const auto& c : cases) {
    audit(db, c.user, "test.case", c.entityId, c.entity, c.details);
    json row = lastRecord(db);
    EXPECT_EQ(row["action"], "test.case") << c.name;
    EXPECT_EQ(row["user_id"], c.wantUser) << c.name;
    EXPECT_EQ(row["username"], c.wantUsername) << c.name;
    EXPECT_EQ(row["entity"], c.wantEntity) << c.name;
    EXPECT_EQ(row["entity_id"], c.wantEntityId) << c.name;
    EXPECT_EQ(row["details"], c.wantDetails) << c.name;
    // 19 characters is the length of a time like 2026-01-01 10:00:00.
    EXPECT_EQ(row["at"].get<std::string>().size(), 19u) << c.name;
  }
}

class AuditFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trigger makes one action name fail inside SQLite itself, while other actions are still
    // recorded.
    server.db().exec(
        "CREATE TRIGGER refuse_boom BEFORE INSERT ON audit_log WHEN NEW.action = 'test.boom' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  TestServer server;
};

// The setting is written before the audit fails, so reading the old value afterwards proves a
// rollback. The second transaction shows that the same pair of calls commits when the action is
// accepted.
TEST_F(AuditFailure, InsideATransactionTheChangeRollsBack) {
  Pool& db = server.db();
  EXPECT_ANY_THROW(withTx(db, [&](Tx& tx) {
    setSettings(tx, {{"shop_name", "Changed"}});
    audit(tx, nullptr, "test.boom", 0, "");
  }));
  EXPECT_EQ(setting(db, "shop_name"), "");

  withTx(db, [&](Tx& tx) {
    setSettings(tx, {{"shop_name", "Kept"}});
    audit(tx, nullptr, "test.fine", 0, "");
  });
  EXPECT_EQ(setting(db, "shop_name"), "Kept");
  EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM audit_log WHERE action = 'test.fine'"), 1);
}

// Given the pool instead of a transaction, audit swallows the database error; the empty table
// shows that no substitute record is written.
TEST_F(AuditFailure, OutsideATransactionTheCallerGoesOn) {
  Pool& db = server.db();
  EXPECT_NO_THROW(audit(db, nullptr, "test.boom", 0, ""));
  EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM audit_log"), 0);
}

}  // namespace
}  // namespace zemora
