#include "backup/known_schema.h"

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "store/schema.h"
#include "util/text.h"

namespace zemora {
namespace {

struct Object {
  std::string type, name, table, sql;
};

// Keyed by type and name; the SQL text and table ride along.
using Objects = std::map<std::pair<std::string, std::string>, Object>;

Objects objectsOf(sqlite3* db) {
  Objects out;
  sqlite3_stmt* st = nullptr;
  const char* sql =
      "SELECT type, name, COALESCE(tbl_name, ''), COALESCE(sql, '') FROM sqlite_schema";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto col = [&](int i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    Object o{col(0), col(1), col(2), col(3)};
    out[{o.type, o.name}] = o;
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

std::string named(const Object& o) {
  return strf("%s %s \"%s\"", o.type == "index" ? "an" : "a", shown(o.type).c_str(),
              shown(o.name).c_str());
}

// The objects after each migration of a fresh in-memory database: stage i
// is what a file at schema version i + 1 holds.
std::vector<Objects> buildStages() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open a database in memory");
  }
  std::vector<Objects> stages;
  try {
    for (const std::string& step : migrations()) {
      char* err = nullptr;
      if (sqlite3_exec(db, step.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "migration failed";
        sqlite3_free(err);
        throw std::runtime_error(msg);
      }
      stages.push_back(objectsOf(db));
    }
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  return stages;
}

const std::vector<Objects>& stages() {
  static const std::vector<Objects> s = buildStages();
  return s;
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// What a newer build may add beside our objects: plain tables of its own
// (not SQLite's statistics, which steer the plans of our queries) and
// indexes on those tables. Code that runs by itself (triggers, views) and
// indexes on our tables, which can make our writes fail, are never taken.
bool newerMayAdd(const Object& o, const Objects& ours, const Objects& file) {
  if (o.type == "table")
    return startsWith(o.sql, "CREATE TABLE ") &&
           (!startsWith(o.name, "sqlite_") || o.name == "sqlite_sequence");
  if (o.type != "index" || ours.count({"table", o.table})) return false;
  auto table = file.find({"table", o.table});
  return table != file.end() && newerMayAdd(table->second, ours, file);
}

}  // namespace

std::string schemaDifference(sqlite3* db, int64_t version) {
  const std::vector<Objects>& all = stages();
  if (version < 1 || all.empty()) return "it has no schema version this program knows";
  bool newer = version > static_cast<int64_t>(all.size());
  const Objects& ours = all[newer ? all.size() - 1 : static_cast<size_t>(version - 1)];
  Objects file = objectsOf(db);
  for (const auto& [key, o] : file) {
    auto it = ours.find(key);
    bool same = it != ours.end() && it->second.sql == o.sql && it->second.table == o.table;
    if (!same && !(it == ours.end() && newer && newerMayAdd(o, ours, file)))
      return "it holds " + named(o) + " that this program does not make";
  }
  for (const auto& [key, o] : ours)
    if (!file.count(key)) return "it lacks " + named(o) + " that this program makes";
  return "";
}

}  // namespace zemora
