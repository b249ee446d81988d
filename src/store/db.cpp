/*
 * Runs SQL on SQLite connections that are lent for one call at a time. A query helper takes a Conn
 * through acquire, leases a prepared statement, binds and steps it; on the way out the statement
 * is reset, the change counts are published and the connection is released, in that order. Pool
 * lends from its idle list or opens a new connection, while Tx keeps one connection from
 * construction to finish and lends it again and again. Writers take writer_ before a connection,
 * and a per-thread list of open transactions turns a nested Tx into a savepoint.
 */
#include "store/db.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <utility>

#include "util/error.h"
#include "util/text.h"

namespace zemora {

// Looked up by the caller's text as it is, without copying it first.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Shared by a pool and its connections through a shared_ptr; mu guards counts because connections
// publish from different threads.
struct TableChanges {
  std::mutex mu;
  std::unordered_map<std::string, uint64_t, TextHash, std::equal_to<>> counts;
};

// One SQLite connection with a cache of prepared statements.
class Conn {
 public:
  Conn(const std::string& uri, const std::string& onConnect, std::shared_ptr<TableChanges> changes)
      : changes_(std::move(changes)) {
    // NOMUTEX turns off SQLite's own locking of the connection, so a Conn may be used by only one
    // thread at a time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still leaves a handle that carries the message and has to be closed.
      std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close_v2(db_);
      throw DbError(rc, msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    char* err = nullptr;
    if (sqlite3_exec(db_, onConnect.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "connection set-up failed";
      sqlite3_free(err);
      // Read before the close, which frees the handle. The destructor does not run when a
      // constructor throws, so closing happens here.
      int code = sqlite3_extended_errcode(db_);
      sqlite3_close_v2(db_);
      throw DbError(code, msg);
    }
    // Not called for rows a "DELETE FROM t" without WHERE truncates, nor for
    // rows an INSERT OR REPLACE drops: with foreign keys on, the truncation
    // is never used for a table that has or serves a foreign key.
    sqlite3_update_hook(db_, &Conn::touch, this);
  }
  ~Conn() {
    // Statements go first: sqlite3_close_v2 keeps a connection alive until its last statement is
    // finalized.
    for (auto& [sql, entry] : cache_) sqlite3_finalize(entry.st);
    sqlite3_close_v2(db_);
  }

  sqlite3* handle() { return db_; }
  std::chrono::steady_clock::time_point lastUsed = std::chrono::steady_clock::now();

  struct Entry {
    sqlite3_stmt* st;
    // Set while a lease is using the statement, so that the same SQL run from inside an each
    // callback cannot reset it midway.
    bool busy;
  };

  // A prepared statement for `sql`, bound to `args`, reset when the lease ends.
  class Stmt {
   public:
    Stmt(Conn& c, std::string_view sql) : conn_(c) {
      auto it = c.cache_.find(sql);
      // A busy match falls through and prepares a private copy. That copy stays out of the cache,
      // entry_ remains null, and the destructor finalizes it.
      if (it != c.cache_.end() && !it->second.busy) {
        entry_ = &it->second;
        st_ = entry_->st;
        entry_->busy = true;
        return;
      }
      if (sqlite3_prepare_v3(c.db_, sql.data(), static_cast<int>(sql.size()),
                             SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK)
        c.fail();
      // Blank or comment-only SQL prepares without an error but yields no statement.
      if (!st_) throw DbError(SQLITE_MISUSE, "empty statement");
      if (it == c.cache_.end()) {
        // The map never moves its elements when it grows, so entry_ stays valid while other
        // statements are added.
        entry_ = &c.cache_.emplace(std::string(sql), Entry{st_, true}).first->second;
      }
    }
    ~Stmt() {
      if (entry_) {
        // A statement left in the middle of its rows would keep its read open, so it is reset
        // before the connection goes back.
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        entry_->busy = false;
      } else {
        sqlite3_finalize(st_);
      }
    }
    void bind(const Args& args) {
      int want = sqlite3_bind_parameter_count(st_);
      if (want != static_cast<int>(args.size()))
        throw DbError(SQLITE_RANGE,
                      strf("statement takes %d arguments, %zu given", want, args.size()));
      for (int i = 0; i < want; ++i) bindOne(i + 1, args[i]);
    }
    // Steps once: true for a row, false when done.
    bool step() {
      int rc = sqlite3_step(st_);
      if (rc == SQLITE_ROW) return true;
      if (rc == SQLITE_DONE) return false;
      conn_.fail();
    }
    sqlite3_stmt* get() { return st_; }

   private:
    void bindOne(int i, const json& v) {
      int rc = SQLITE_OK;
      switch (v.type()) {
        case json::value_t::null:
        case json::value_t::discarded:
          rc = sqlite3_bind_null(st_, i);
          break;
        case json::value_t::boolean:
          rc = sqlite3_bind_int64(st_, i, v.get<bool>() ? 1 : 0);
          break;
        case json::value_t::number_integer:
          rc = sqlite3_bind_int64(st_, i, v.get<int64_t>());
          break;
        case json::value_t::number_unsigned: {
          uint64_t u = v.get<uint64_t>();
          // SQLite integers are signed: 9223372036854775808 would become negative in the cast
          // below.
          if (u > static_cast<uint64_t>(INT64_MAX)) throw DbError(SQLITE_RANGE, "number too large");
          rc = sqlite3_bind_int64(st_, i, static_cast<int64_t>(u));
          break;
        }
        case json::value_t::number_float:
          rc = sqlite3_bind_double(st_, i, v.get<double>());
          break;
        case json::value_t::string: {
          const auto& s = v.get_ref<const std::string&>();
          rc = sqlite3_bind_text64(st_, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
          break;
        }
        case json::value_t::binary: {
          const auto& b = v.get_binary();
          rc = sqlite3_bind_blob64(st_, i, b.data(), b.size(), SQLITE_TRANSIENT);
          break;
        }
        default: {
          // Arrays and objects are stored as their JSON text. s ends with this block, hence
          // SQLITE_TRANSIENT, which makes SQLite take its own copy.
          std::string s = v.dump();
          rc = sqlite3_bind_text64(st_, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
      }
      if (rc != SQLITE_OK) conn_.fail();
    }

    Conn& conn_;
    Entry* entry_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
  };

  [[noreturn]] void fail() { throw DbError(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)); }

  // Counts the tables changed since the last commit, once the connection is
  // out of its transaction (nothing while one is open).
  void publishChanges() {
    // Autocommit is off while a transaction is open, so the names wait for the outermost COMMIT. A
    // table then counts once however many rows changed: three updated rows in one transaction add
    // 1.
    if (touched_.empty() || !sqlite3_get_autocommit(db_)) return;
    std::lock_guard lock(changes_->mu);
    for (const auto& table : touched_) {
      auto it = changes_->counts.find(table);
      if (it == changes_->counts.end()) it = changes_->counts.emplace(table, 0).first;
      ++it->second;
    }
    touched_.clear();
  }
  // After a full rollback nothing was changed.
  void forgetChanges() { touched_.clear(); }

 private:
  // SQLite calls this during a step, once per changed row, and does not allow the connection to be
  // used from here; it only notes the table's name, once.
  static void touch(void* self, int, const char*, const char* table, sqlite3_int64) {
    auto& touched = static_cast<Conn*>(self)->touched_;
    if (std::find(touched.begin(), touched.end(), table) == touched.end())
      touched.emplace_back(table);
  }

  sqlite3* db_ = nullptr;
  std::shared_ptr<TableChanges> changes_;
  std::vector<std::string> touched_;  // tables changed by the open transaction
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> cache_;
};

// --- Row ---------------------------------------------------------------

std::string Row::text(int i) const {
  return std::string(textView(i));
}

std::string_view Row::textView(int i) const {
  // The pointer is fetched before the length because fetching may convert the value, such as 42 to
  // "42", and the length must describe the converted bytes. The view lasts only until the next
  // step or reset.
  const void* p = sqlite3_column_blob(st_, i);
  int n = sqlite3_column_bytes(st_, i);
  if (!p || n <= 0) return {};
  return {static_cast<const char*>(p), static_cast<size_t>(n)};
}

json Row::value(int i) const {
  switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(st_, i);
    case SQLITE_FLOAT:
      return sqlite3_column_double(st_, i);
    case SQLITE_NULL:
      return nullptr;
    default:
      return text(i);
  }
}

// --- Querier -------------------------------------------------------------

Querier::Lent::~Lent() {
  // The helpers declare their statement after Lent, so it is already reset here. Publishing must
  // come before release, which may delete the connection or let another thread take it.
  c.publishChanges();
  q->release(c);
}

int64_t Querier::exec(std::string_view sql, const Args& args) {
  Lent lent{this, acquire()};
  Conn& c = lent.c;
  Conn::Stmt st(c, sql);
  st.bind(args);
  // Rows that a statement yields, for example through RETURNING, are stepped over and dropped.
  while (st.step()) {
  }
  return sqlite3_changes64(c.handle());
}

void Querier::execScript(const std::string& sql) {
  Lent lent{this, acquire()};
  char* err = nullptr;
  if (sqlite3_exec(lent.c.handle(), sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "script failed";
    sqlite3_free(err);
    throw DbError(sqlite3_extended_errcode(lent.c.handle()), msg);
  }
}

int64_t Querier::insert(std::string_view sql, const Args& args) {
  Lent lent{this, acquire()};
  Conn& c = lent.c;
  Conn::Stmt st(c, sql);
  st.bind(args);
  while (st.step()) {
  }
  return sqlite3_last_insert_rowid(c.handle());
}

void Querier::each(std::string_view sql, const Args& args,
                   const std::function<void(const Row&)>& fn) {
  // The connection stays lent while fn runs: on a Pool a query made inside fn needs a second
  // connection, on a Tx it shares this one.
  Lent lent{this, acquire()};
  Conn& c = lent.c;
  Conn::Stmt st(c, sql);
  st.bind(args);
  Row row(st.get());
  while (st.step()) fn(row);
}

json Querier::queryMaps(std::string_view sql, const Args& args) {
  json rows = json::array();
  each(sql, args, [&](const Row& r) {
    json obj = json::object();
    // When two columns have the same name, the later one overwrites the earlier, so joins need
    // aliases.
    for (int i = 0; i < r.columns(); ++i) obj[r.name(i)] = r.value(i);
    rows.push_back(std::move(obj));
  });
  return rows;
}

json Querier::queryMap(std::string_view sql, const Args& args) {
  json rows = queryMaps(sql, args);
  if (rows.empty()) throw NoRows();
  return std::move(rows[0]);
}

int64_t Querier::queryInt(std::string_view sql, const Args& args) {
  int64_t v = 0;
  // Later rows are stepped through but ignored, even when the first row held NULL.
  bool first = true;
  each(sql, args, [&](const Row& r) {
    if (first && r.columns() > 0 && !r.isNull(0)) v = r.integer(0);
    first = false;
  });
  return v;
}

std::optional<std::string> Querier::queryText(std::string_view sql, const Args& args) {
  std::optional<std::string> v;
  bool first = true;
  each(sql, args, [&](const Row& r) {
    if (first && r.columns() > 0 && !r.isNull(0)) v = r.text(0);
    first = false;
  });
  return v;
}

// --- Pool ----------------------------------------------------------------

Pool::Pool(std::string uri, std::string onConnect)
    : uri_(std::move(uri)),
      onConnect_(std::move(onConnect)),
      changes_(std::make_shared<TableChanges>()) {
  static std::atomic<uint64_t> opened{0};
  serial_ = ++opened;
}

Pool::~Pool() {
  close();
}

void Pool::setLimits(PoolLimits limits) {
  std::lock_guard lock(mu_);
  limits_ = limits;
}

uint64_t Pool::changeCount(std::string_view table) {
  std::lock_guard lock(changes_->mu);
  auto it = changes_->counts.find(table);
  return it == changes_->counts.end() ? 0 : it->second;
}

int Pool::openCount() {
  std::lock_guard lock(mu_);
  return open_;
}

int Pool::idleCount() {
  std::lock_guard lock(mu_);
  return static_cast<int>(idle_.size());
}

void Pool::close() {
  // Declared outside the locked block, so the connections are closed after mu_ is free again.
  std::vector<std::unique_ptr<Conn>> gone;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    // Only idle connections are subtracted here; release subtracts the lent ones as they return.
    open_ -= static_cast<int>(idle_.size());
    gone.swap(idle_);
  }
  // Threads waiting in acquire wake up, see closed_ and throw.
  freed_.notify_all();
}

Conn& Pool::acquire() {
  // Declared before the lock, so it is destroyed after it and stale connections close without
  // holding up other threads.
  std::vector<std::unique_ptr<Conn>> stale;
  std::unique_lock lock(mu_);
  auto now = std::chrono::steady_clock::now();
  // Connections idle for too long are closed on the way.
  for (auto it = idle_.begin(); it != idle_.end();) {
    if (now - (*it)->lastUsed > limits_.idleTime) {
      stale.push_back(std::move(*it));
      it = idle_.erase(it);
      --open_;
    } else {
      ++it;
    }
  }
  // One deadline covers the whole wait, so repeated wake-ups do not extend the 15 seconds.
  auto deadline = now + std::chrono::seconds(15);
  while (true) {
    if (closed_) throw DbError(SQLITE_MISUSE, "database is closed");
    if (!idle_.empty()) {
      // The most recently returned connection is taken first, which lets the rest age towards
      // idleTime. Ownership passes to the borrower until Pool::release wraps the pointer again.
      Conn* c = idle_.back().release();
      idle_.pop_back();
      return *c;
    }
    if (open_ < limits_.maxOpen) break;
    // A timeout alone is not a failure: a connection or a slot may have come free at the same
    // moment.
    if (freed_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        open_ >= limits_.maxOpen)
      throw DbError(SQLITE_BUSY, "no free database connection");
  }
  // The slot is claimed before unlocking, since opening is slow. With maxOpen 6 and open_ at 5
  // this makes it 6, and the next caller waits instead of opening a seventh.
  ++open_;
  lock.unlock();
  try {
    return *new Conn(uri_, onConnect_, changes_);
  } catch (...) {
    std::lock_guard relock(mu_);
    --open_;
    freed_.notify_one();
    throw;
  }
}

void Pool::release(Conn& c) {
  std::unique_ptr<Conn> owned(&c);
  // A connection left inside a transaction (a failed rollback) is not reused.
  bool clean = sqlite3_get_autocommit(c.handle()) != 0;
  {
    std::lock_guard lock(mu_);
    if (!closed_ && clean && static_cast<int>(idle_.size()) < limits_.maxIdle) {
      c.lastUsed = std::chrono::steady_clock::now();
      idle_.push_back(std::move(owned));
    } else {
      --open_;
    }
  }
  freed_.notify_one();
  // `owned`, if still set, closes the connection outside the lock.
}

// --- Tx ------------------------------------------------------------------

namespace {
// The transactions open on this thread, innermost last.
thread_local std::vector<Tx*> openOnThisThread;
}  // namespace

Tx::Tx(Pool& pool) : pool_(pool) {
  // Transactions on other pools are skipped, because a savepoint lives on one connection.
  for (auto it = openOnThisThread.rbegin(); it != openOnThisThread.rend(); ++it) {
    if (&(*it)->pool_ != &pool) continue;
    // Waiting for the writer's turn here would wait for ourselves.
    conn_ = (*it)->conn_;
    // The depth makes the name unique: with one transaction open the next is nested_1, and one
    // inside that is nested_2.
    savepoint_ = strf("nested_%zu", openOnThisThread.size());
    exec("SAVEPOINT " + savepoint_);
    openOnThisThread.push_back(this);
    return;
  }
  // The turn comes before the connection, so that no waiting writer holds a
  // connection that the writer in front of it may need.
  std::unique_lock turn(pool.writer_);
  conn_ = &pool.acquire();
  try {
    exec("BEGIN IMMEDIATE");
  } catch (...) {
    // The destructor does not run for a Tx whose constructor threw, so the connection goes back
    // here; turn unlocks writer_ by itself.
    pool_.release(*conn_);
    throw;
  }
  // Gives up the lock object without unlocking. A mutex must be unlocked by the thread that locked
  // it, so a Tx has to end on the thread that opened it.
  turn.release();  // kept until finish()
  openOnThisThread.push_back(this);
}

Tx::~Tx() {
  if (done_) return;
  if (savepoint_.empty()) {
    // Calls SQLite directly because exec could throw out of a destructor. If the rollback fails,
    // Pool::release finds the transaction still open and closes the connection.
    if (sqlite3_exec(conn_->handle(), "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK)
      conn_->forgetChanges();
  } else {
    // ROLLBACK TO undoes the changes but leaves the savepoint in place, so RELEASE removes it. The
    // touched tables are not forgotten, as the list also holds those of the outer transaction.
    std::string undo = "ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_;
    sqlite3_exec(conn_->handle(), undo.c_str(), nullptr, nullptr, nullptr);
  }
  finish();
}

void Tx::commit() {
  // If this throws, done_ stays false and the destructor still rolls back and finishes.
  exec(savepoint_.empty() ? "COMMIT" : "RELEASE " + savepoint_);
  done_ = true;
  finish();
}

Conn& Tx::acquire() {
  if (!conn_) throw DbError(SQLITE_MISUSE, "the transaction has ended");
  return *conn_;
}

void Tx::finish() {
  auto it = std::find(openOnThisThread.rbegin(), openOnThisThread.rend(), this);
  // base() of a reverse iterator points one element further on, so stepping once first gives the
  // forward iterator to this very entry.
  if (it != openOnThisThread.rend()) openOnThisThread.erase(std::next(it).base());
  // With conn_ null, a later call through this Tx throws in acquire.
  Conn* c = std::exchange(conn_, nullptr);
  // A savepoint only borrowed the connection and the turn; both still belong to the outermost
  // transaction.
  if (!savepoint_.empty()) return;
  // The connection goes back before the turn is passed on, so the next writer can find it idle.
  pool_.release(*c);
  pool_.writer_.unlock();
}

json nullStr(const std::string& s) {
  std::string t = trim(s);
  if (t.empty()) return nullptr;
  return t;
}

}  // namespace zemora
