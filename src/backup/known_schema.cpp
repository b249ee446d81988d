#include "backup/known_schema.h"

#include <set>
#include <stdexcept>
#include <tuple>

#include "store/schema.h"
#include "util/text.h"

namespace zemora {
namespace {

struct Object {
  std::string type, name, sql;
};

std::vector<Object> objectsOf(sqlite3* db) {
  std::vector<Object> out;
  sqlite3_stmt* st = nullptr;
  const char* sql = "SELECT type, name, COALESCE(sql, '') FROM sqlite_schema";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto col = [&](int i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    out.push_back({col(0), col(1), col(2)});
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  return out;
}

// A name as it may be shown: a stranger's file can name things anything.
std::string shown(const std::string& name) {
  std::string out;
  for (char c : name.substr(0, 60)) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-' || c == ' ';
    out += plain ? c : '?';
  }
  return out;
}

bool isCode(const std::string& type) {
  return type == "trigger" || type == "view";
}

struct Known {
  std::set<std::pair<std::string, std::string>> names;               // type, name
  std::set<std::tuple<std::string, std::string, std::string>> code;  // type, name, sql
};

// Every object after each migration of a fresh in-memory database: an older
// backup holds the objects of an earlier stage.
Known buildKnown() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open a database in memory");
  }
  Known k;
  try {
    for (const std::string& step : migrations()) {
      char* err = nullptr;
      if (sqlite3_exec(db, step.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "migration failed";
        sqlite3_free(err);
        throw std::runtime_error(msg);
      }
      for (const Object& o : objectsOf(db)) {
        k.names.insert({o.type, o.name});
        if (isCode(o.type)) k.code.insert({o.type, o.name, o.sql});
      }
    }
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  return k;
}

const Known& known() {
  static const Known k = buildKnown();
  return k;
}

}  // namespace

std::string unknownSchemaObject(sqlite3* db) {
  const Known& k = known();
  for (const Object& o : objectsOf(db)) {
    bool ok = k.names.count({o.type, o.name}) > 0 &&
              (!isCode(o.type) || k.code.count({o.type, o.name, o.sql}) > 0);
    if (!ok)
      return strf("it holds %s %s \"%s\" that this program does not make",
                  o.type == "index" ? "an" : "a", shown(o.type).c_str(), shown(o.name).c_str());
  }
  return "";
}

}  // namespace zemora
