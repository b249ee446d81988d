// The database: a small pool of SQLite connections, transactions, and the
// query helpers every subsystem uses. Arguments and results are JSON values:
// null, integers, reals, texts, and binary values (stored as BLOBs).
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zemora {

using json = nlohmann::json;
using Args = std::vector<json>;

// An SQLite error; the text is SQLite's own message.
struct DbError : std::runtime_error {
  DbError(int code, const std::string& msg) : std::runtime_error(msg), code(code) {}
  int code;  // extended result code
};

class Conn;

// Committed changes per table, counted by the connections of one pool.
struct TableChanges;

// One row of a running query; valid only inside the callback of `each`.
class Row {
 public:
  explicit Row(sqlite3_stmt* st) : st_(st) {}
  int columns() const { return sqlite3_column_count(st_); }
  const char* name(int i) const { return sqlite3_column_name(st_, i); }
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int type(int i) const { return sqlite3_column_type(st_, i); }
  bool isNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
  int64_t integer(int i) const { return sqlite3_column_int64(st_, i); }
  double real(int i) const { return sqlite3_column_double(st_, i); }
  std::string text(int i) const;
  std::string_view textView(int i) const;
  // The column as an untyped value: INTEGER, REAL, TEXT, NULL; a BLOB
  // becomes a text holding the same bytes.
  json value(int i) const;

 private:
  sqlite3_stmt* st_;
};

// What both the pool and an open transaction offer, so that helpers run the
// same inside and outside a transaction.
class Querier {
 public:
  virtual ~Querier() = default;

  // Runs one statement; returns the number of rows it changed.
  int64_t exec(std::string_view sql, const Args& args = {});
  // Runs a text of several statements with no arguments (migrations).
  void execScript(const std::string& sql);
  // Runs an INSERT; returns the new row id.
  int64_t insert(std::string_view sql, const Args& args = {});
  // Calls `fn` for every row.
  void each(std::string_view sql, const Args& args, const std::function<void(const Row&)>& fn);
  // Every row as an object keyed by column name; [] when there is none.
  json queryMaps(std::string_view sql, const Args& args = {});
  // The first row; throws NoRows when there is none.
  json queryMap(std::string_view sql, const Args& args = {});
  // The first column of the first row; 0 for no row or NULL.
  int64_t queryInt(std::string_view sql, const Args& args = {});
  // The first column of the first row as text; nullopt for no row or NULL.
  std::optional<std::string> queryText(std::string_view sql, const Args& args = {});

 protected:
  // Lends a connection for one call.
  virtual Conn& acquire() = 0;
  virtual void release(Conn& c) = 0;

 private:
  // Gives the lent connection back on every way out, after counting what a
  // finished commit changed.
  struct Lent {
    Querier* q;
    Conn& c;
    ~Lent();
  };
};

struct PoolLimits {
  int maxOpen = 6;
  int maxIdle = 3;
  std::chrono::seconds idleTime{300};
};

class Tx;

// A pool of connections to one database file. Every new connection runs
// `onConnect`; every transaction begins immediately (takes the write lock).
class Pool : public Querier {
 public:
  Pool(std::string uri, std::string onConnect);
  ~Pool() override;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void setLimits(PoolLimits limits);
  int openCount();
  int idleCount();

  // Closes every idle connection; connections in use are closed as they
  // come back.
  void close();

  // Different for every pool this process opens: tells the database opened
  // again after a restore from the one that was open before.
  uint64_t serial() const { return serial_; }

  // How many commits through this pool changed rows of `table` (inserts,
  // updates, deletes). It only grows, and grows before the committing
  // statement returns, so a cache of the table's rows keyed on it sees every
  // change this program makes. Writes by other processes are not counted.
  uint64_t changeCount(std::string_view table);

 protected:
  Conn& acquire() override;
  void release(Conn& c) override;

 private:
  friend class Tx;
  std::string uri_;
  std::string onConnect_;
  uint64_t serial_;
  std::shared_ptr<TableChanges> changes_;
  PoolLimits limits_;
  std::mutex mu_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Conn>> idle_;
  int open_ = 0;
  bool closed_ = false;
  // This process's writers queue here, before they take a connection, instead
  // of sleeping in SQLite's busy back-off; the busy timeout is left for
  // other processes and for writes outside a transaction.
  std::mutex writer_;
};

// An open transaction on one connection of the pool. Opened while the same
// thread already has one open on the pool, it is a savepoint inside that one
// (it commits into it, or rolls back only its own changes).
class Tx : public Querier {
 public:
  explicit Tx(Pool& pool);  // waits its turn, then BEGIN IMMEDIATE
  ~Tx() override;           // rolls back unless committed
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;
  void commit();

 protected:
  Conn& acquire() override;
  void release(Conn&) override {}

 private:
  void finish();  // gives back the connection and the writer's turn

  Pool& pool_;
  Conn* conn_ = nullptr;
  std::string savepoint_;  // empty for the outermost transaction
  bool done_ = false;
};

// Runs `fn` inside one transaction: commits when it returns, rolls back when
// it throws (the exception goes on to the caller).
template <class F>
auto withTx(Pool& db, F&& fn) -> decltype(fn(std::declval<Tx&>())) {
  Tx tx(db);
  if constexpr (std::is_void_v<decltype(fn(tx))>) {
    fn(tx);
    tx.commit();
  } else {
    auto result = fn(tx);
    tx.commit();
    return result;
  }
}

// NULL for a text that is blank after trimming, else the trimmed text.
json nullStr(const std::string& s);

}  // namespace zemora
