// Bare SQLite for writing millions of rows fast: prepared statements bound
// by position, no JSON values in between.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zemora::bench {

// Turns SQLite result codes into exceptions and wraps a prepared statement whose placeholders are
// filled from left to right. Each bind call on a Stmt takes the next position and returns the same
// object, so a row is a chain of binds closed by run(), which executes it and starts the numbering
// over.
inline void check(sqlite3* db, int rc, const std::string& what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

inline void execSQL(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(sql + ": " + msg);
  }
}

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db), sql_(sql) {
    check(db, sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr), sql);
  }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& i(int64_t v) {
    sqlite3_bind_int64(st_, ++n_, v);
    return *this;
  }
  Stmt& t(const std::string& v) {
    sqlite3_bind_text(st_, ++n_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& null() {
    sqlite3_bind_null(st_, ++n_);
    return *this;
  }
  // Zero and negative ids are stored as NULL.
  Stmt& idOrNull(int64_t v) { return v > 0 ? i(v) : null(); }
  Stmt& textOrNull(const std::string& v) { return v.empty() ? null() : t(v); }
  void run() {
    int rc = sqlite3_step(st_);
    // Resetting before the throw leaves the statement usable after a failure. Bindings survive a
    // reset, so a placeholder left unbound next time keeps its previous value.
    sqlite3_reset(st_);
    n_ = 0;
    if (rc != SQLITE_DONE) throw std::runtime_error(sql_ + ": " + sqlite3_errmsg(db_));
  }

 private:
  sqlite3* db_;
  std::string sql_;
  sqlite3_stmt* st_ = nullptr;
  int n_ = 0;
};

}  // namespace zemora::bench
