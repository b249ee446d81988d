// The settings store: defaults, merging, the client view and the admin's save.
#include <gtest/gtest.h>

#include "store/settings.h"
#include "support/server.h"

namespace zemora {
namespace {

using test::Client;
using test::Resp;
using test::TestServer;

// The ten keys withheld from clients, which is why the view holds 43 - 10 = 33 settings. A new key
// of this kind belongs here as well.
const char* const kOnlineState[] = {
    "online_epoch",       "online_upto",        "online_voids_since", "online_last_sync",
    "online_last_backup", "online_backup_sha",  "online_backup_size", "online_phones",
    "online_error",       "online_backup_error"};

int64_t auditCount(Pool& db, const std::string& action) {
  return db.queryInt("SELECT COUNT(*) FROM audit_log WHERE action = ?", {action});
}

// The order of the defaults matters too, as the first and last keys are checked. A new setting
// changes the 43 here and the totals derived from it in later tests.
TEST(SettingsDefaults, FreshDatabaseHoldsEveryKeyWithItsDefault) {
  TestServer server;
  const auto& defaults = settingDefaults();
  ASSERT_EQ(defaults.size(), 43u);
  EXPECT_EQ(defaults.front().first, "setup_done");
  EXPECT_EQ(defaults.back().first, "app_version");
  EXPECT_EQ(server.db().queryInt("SELECT COUNT(*) FROM settings"), 43);
  for (const auto& [key, value] : defaults) {
    // Start-up records the running version; the test server points the
    // update feed at this machine.
    if (key == "app_version" || key == "update_feed") continue;
    // queryText gives an optional, so a missing row fails here even when the default is blank.
    EXPECT_EQ(server.db().queryText("SELECT value FROM settings WHERE key = ?", {key}), value)
        << key;
  }
  EXPECT_EQ(setting(server.db(), "app_version"), "1.4.0");
  EXPECT_EQ(setting(server.db(), "currency"), "GH\xC2\xA2");
  // The size is in bytes: two letters plus a sign that takes two bytes in UTF-8.
  EXPECT_EQ(setting(server.db(), "currency").size(), 4u);
}

// ensureSettings fills in only keys that have no row. The blank footer stays blank, because a
// stored blank is a choice and not a missing value.
TEST(SettingsDefaults, OlderDatabaseGainsMissingKeysAndKeepsItsValues) {
  TestServer server;
  Pool& db = server.db();
  db.exec("DELETE FROM settings WHERE key IN ('auto_update', 'backup_keep')");
  db.exec("UPDATE settings SET value = 'Ama Stores' WHERE key = 'shop_name'");
  db.exec("UPDATE settings SET value = '' WHERE key = 'receipt_footer'");
  ensureSettings(db);
  EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM settings"), 43);
  EXPECT_EQ(setting(db, "auto_update"), "1");
  EXPECT_EQ(setting(db, "backup_keep"), "30");
  EXPECT_EQ(setting(db, "shop_name"), "Ama Stores");
  EXPECT_EQ(setting(db, "receipt_footer"), "");
}

// A restored file may hold values that no save would have taken: each is
// put back to its default when the database is opened or restored.
TEST(SettingsDefaults, StoredValuesNoWriterCouldStoreBecomeDefaults) {
  // Each case overwrites one row and runs ensureSettings on it. A footer with outer spaces is
  // reset because a save trims, so no save could have stored it. The 20-digit width is too large
  // for a 64-bit integer, and \xFF and a lone \xC3 are not valid UTF-8. Length limits differ by
  // key: 60000 characters of update_notes stay while 70000 of online_error do not.
  TestServer server;
  Pool& db = server.db();
  struct Case {
    const char* key;
    std::string stored;
    std::string after;
  } cases[] = {
      {"shop_name", std::string(1001, 'n'), ""},
      {"shop_name", "Ama Stores", "Ama Stores"},
      {"receipt_footer", " Thanks ", "Thank you. Please come again!"},
      {"receipt_width", "99999999999999999999", "48"},
      {"receipt_width", "wide", "wide"},  // a save takes it; the reader uses 48
      {"backup_keep", "7", "7"},
      {"currency", "GH\xFF", "GH\xC2\xA2"},
      {"online_error", std::string(70000, 'e'), ""},
      {"update_notes", std::string(60000, 'u'), std::string(60000, 'u')},
      {"logo_version", "\xC3", ""},
  };
  for (const auto& c : cases) {
    db.exec("UPDATE settings SET value = ? WHERE key = ?", {c.stored, c.key});
    ensureSettings(db);
    EXPECT_EQ(setting(db, c.key), c.after) << c.key;
  }
  // This key is removed outright instead of being put back to a default.
  db.exec("INSERT INTO settings(key, value) VALUES('update_public_key', 'x')");
  ensureSettings(db);
  EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM settings WHERE key = 'update_public_key'"), 0);
}

TEST(SettingsRead, RowsWinOverDefaultsAndMissingRowsReadAsDefaults) {
  TestServer server;
  Pool& db = server.db();
  db.exec("DELETE FROM settings WHERE key = 'receipt_width'");
  db.exec("INSERT INTO settings(key, value) VALUES('legacy_key', 'kept')");
  db.exec("UPDATE settings SET value = 'wide' WHERE key = 'print_copies'");

  json all = settings(db);
  EXPECT_EQ(all["receipt_width"], "48");
  EXPECT_EQ(all["legacy_key"], "kept");
  EXPECT_EQ(all["print_copies"], "wide");
  // The 43 defaults plus legacy_key; the deleted receipt_width still counts because its default
  // fills the gap.
  EXPECT_EQ(all.size(), 44u);

  // Text that is not a number reads as 0, not as the key's default: print_copies holds wide and
  // gives 0. Only a missing row falls back to the default, which is then parsed as well.
  struct Case {
    const char* key;
    const char* text;
    int64_t number;
  } cases[] = {
      {"receipt_width", "48", 48},  // no row: the default
      {"print_copies", "wide", 0},  // not a number
      {"legacy_key", "kept", 0},    // no default, but a row
      {"no_such_key", "", 0},       // neither
      {"backup_keep", "30", 30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(setting(db, c.key), c.text) << c.key;
    EXPECT_EQ(settingInt(db, c.key), c.number) << c.key;
  }
}

// A failing query is treated like a missing row, so readers still get usable values, and numbers
// are parsed from the default text.
TEST(SettingsRead, LostTableReadsAsDefaults) {
  TestServer server;
  Pool& db = server.db();
  db.exec("DROP TABLE settings");
  EXPECT_EQ(setting(db, "receipt_footer"), "Thank you. Please come again!");
  EXPECT_EQ(settingInt(db, "backup_keep"), 30);
}

// The size check matters as much as the absent keys: it fails if any other setting is dropped from
// the view. online_on shares the prefix but is a setting that clients do get.
TEST(SettingsRead, ClientViewLeavesOutTheOnlineStateOnly) {
  TestServer server;
  json view = clientSettings(server.db());
  for (const char* key : kOnlineState) EXPECT_FALSE(view.contains(key)) << key;
  EXPECT_EQ(view["online_on"], "0");
  EXPECT_EQ(view.size(), 33u);
}

TEST(SettingsWrite, SetSettingsInsertsAndUpdates) {
  TestServer server;
  Pool& db = server.db();
  // One key has a row and the other has neither a row nor a default, so this covers both update
  // and insert. Unlike a save through the API, setSettings accepts keys it does not know.
  setSettings(db, {{"shop_name", "Kofi Mart"}, {"extra_key", "x"}});
  EXPECT_EQ(setting(db, "shop_name"), "Kofi Mart");
  EXPECT_EQ(setting(db, "extra_key"), "x");
}

// The server is declared before the client because signing in needs it running, and members are
// built in declaration order.
class SaveSettings : public ::testing::Test {
 protected:
  TestServer server;
  Client admin = test::signedIn(server, "ama", "admin");
  Pool& db() { return server.db(); }
};

// Keys that cannot be edited are skipped without an error, so the request still succeeds. The
// width is editable but already 48, so only the trimmed shop name reaches the audit details.
TEST_F(SaveSettings, TrimsIgnoresKeysThatAreNotEditableAndAuditsOnlyChanges) {
  Resp r = admin.put("/api/settings", {{"shop_name", "  Ama Stores \t"},
                                       {"setup_done", "1"},
                                       {"online_upto", "99"},
                                       {"made_up", "x"},
                                       {"receipt_width", "48"}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(setting(db(), "shop_name"), "Ama Stores");
  EXPECT_EQ(setting(db(), "setup_done"), "0");
  EXPECT_EQ(setting(db(), "online_upto"), "0");
  EXPECT_EQ(db().queryInt("SELECT COUNT(*) FROM settings WHERE key = 'made_up'"), 0);
  EXPECT_EQ(r.body["shop_name"], "Ama Stores");

  json rows = db().queryMaps("SELECT * FROM audit_log WHERE action = 'settings.update'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["details"], R"({"shop_name":"Ama Stores"})");
  EXPECT_EQ(rows[0]["username"], "ama");
  EXPECT_TRUE(rows[0]["entity"].is_null());
  EXPECT_TRUE(rows[0]["entity_id"].is_null());
}

// Currency is sent with its present value and is therefore missing from the record. The other
// three appear in key order, not in the order sent.
TEST_F(SaveSettings, SeveralChangesMakeOneRecordWithSortedKeys) {
  Resp r = admin.put("/api/settings", {{"receipt_width", "32"},
                                       {"auto_print", "0"},
                                       {"receipt_footer", ""},
                                       {"currency", "GH\xC2\xA2"}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(setting(db(), "receipt_footer"), "");  // editable keys other than the name can be blank
  EXPECT_EQ(db().queryText("SELECT details FROM audit_log WHERE action = 'settings.update'"),
            R"({"auto_print":"0","receipt_footer":"","receipt_width":"32"})");
}

TEST_F(SaveSettings, SendingCurrentValuesWritesNothingButAnswersTheView) {
  // Values are trimmed before they are compared, so " 30 " equals the stored 30 and counts as no
  // change.
  Resp r = admin.put("/api/settings", {{"currency", "GH\xC2\xA2"}, {"backup_keep", " 30 "}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(auditCount(db(), "settings.update"), 0);
  EXPECT_EQ(r.body, clientSettings(db()));
  EXPECT_EQ(r.body.size(), 33u);
}

TEST_F(SaveSettings, RefusalsSaveNothing) {
  // Each object pairs a good currency change with one bad field, so a save that wrote fields as it
  // went would leave the currency changed. Everything has to be checked before anything is
  // written.
  struct Case {
    const char* name;
    json body;
    const char* error;  // exact, or the beginning when it ends in ": "
  } cases[] = {
      {"blank shop name",
       {{"shop_name", "   "}, {"currency", "$"}},
       "The shop name cannot be empty."},
      {"empty shop name", {{"currency", "$"}, {"shop_name", ""}}, "The shop name cannot be empty."},
      {"number for a text", {{"currency", "$"}, {"receipt_width", 32}}, "Invalid request: "},
      {"null for a text", {{"currency", "$"}, {"printer_name", nullptr}}, "Invalid request: "},
      {"not an object", json::array({"currency"}), "Invalid request: "},
  };
  for (const auto& c : cases) {
    Resp r = admin.put("/api/settings", c.body);
    EXPECT_EQ(r.status, 400) << c.name;
    std::string want = c.error;
    // Invalid request errors are matched by their beginning only, since the rest of the text
    // depends on the parsing failure.
    if (want.ends_with(": "))
      EXPECT_EQ(r.error().rfind(want, 0), 0u) << c.name << ": " << r.error();
    else
      EXPECT_EQ(r.error(), want) << c.name;
    EXPECT_EQ(setting(db(), "currency"), "GH\xC2\xA2") << c.name;
  }
  EXPECT_EQ(auditCount(db(), "settings.update"), 0);
}

TEST_F(SaveSettings, AnswerNeverShowsTheOnlineState) {
  // A recognisable value is planted so that the raw answer can be searched for it, which would
  // also catch it under a different key.
  db().exec("UPDATE settings SET value = 'secret-state' WHERE key = 'online_epoch'");
  Resp r = admin.put("/api/settings", {{"shop_name", "Ama"}});
  ASSERT_EQ(r.status, 200);
  for (const char* key : kOnlineState) EXPECT_FALSE(r.body.contains(key)) << key;
  EXPECT_EQ(r.body["online_on"], "0");
  EXPECT_EQ(r.text.find("secret-state"), std::string::npos);
}

}  // namespace
}  // namespace zemora
