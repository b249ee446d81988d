// Transactions of one process: nested ones, and many writers at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "store/db.h"
#include "store/open.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace zemora {
namespace {

using test::TempDir;

// A pool on a fresh WAL file with one table `t(v)`.
std::unique_ptr<Pool> tablePool(const TempDir& dir, const std::string& onConnect) {
  auto db = std::make_unique<Pool>(sqliteURI(dir / "t.db", "_txlock=immediate"), onConnect);
  db->queryText("PRAGMA journal_mode=WAL");
  db->exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v TEXT NOT NULL)");
  return db;
}

std::vector<std::string> values(Pool& db) {
  std::vector<std::string> out;
  db.each("SELECT v FROM t ORDER BY id", {}, [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

// A transaction opened inside another on the same thread joins it as a
// savepoint: it neither waits for itself nor for the database.
TEST(NestedTransactions, JoinTheOuterOneAsASavepoint) {
  struct Case {
    const char* name;
    bool innerFails;  // the inner one throws and the outer one carries on
    bool outerFails;
    std::vector<std::string> want;
  } cases[] = {
      {"both commit", false, false, {"outer", "inner"}},
      {"inner rolls back alone", true, false, {"outer", "after"}},
      {"outer takes the inner with it", false, true, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto db = tablePool(dir, kConnectionSettings);
    try {
      withTx(*db, [&](Tx& tx) {
        tx.insert("INSERT INTO t(v) VALUES('outer')");
        try {
          withTx(*db, [&](Tx& inner) {
            inner.insert("INSERT INTO t(v) VALUES('inner')");
            // The inner one sees what the outer one wrote.
            EXPECT_EQ(inner.queryInt("SELECT count(*) FROM t"), 2) << c.name;
            if (c.innerFails) throw std::runtime_error("inner");
          });
        } catch (const std::runtime_error& e) {
          if (std::string(e.what()) != "inner") throw;
          tx.insert("INSERT INTO t(v) VALUES('after')");
        }
        if (c.outerFails) throw std::invalid_argument("outer");
      });
    } catch (const std::invalid_argument&) {
    }
    EXPECT_EQ(values(*db), c.want) << c.name;
    // The pool is free for the next writer.
    withTx(*db, [&](Tx& tx) { tx.exec("DELETE FROM t"); });
    EXPECT_EQ(db->idleCount(), db->openCount()) << c.name;
  }
}

// Writers of this process take turns among themselves: none of them meets a
// locked database, even with no busy timeout at all.
TEST(ConcurrentTransactions, WritersOfOneProcessNeverFindTheDatabaseBusy) {
  constexpr int kThreads = 8, kEach = 40;
  TempDir dir;
  auto db = tablePool(dir, "PRAGMA busy_timeout=0; PRAGMA synchronous=NORMAL;");
  std::atomic<int> failed{0};
  std::string firstError;
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      for (int k = 0; k < kEach; ++k) {
        try {
          withTx(*db, [&](Tx& tx) {
            int64_t n = tx.queryInt("SELECT count(*) FROM t");
            tx.insert("INSERT INTO t(v) VALUES(?)", {std::to_string(i) + "/" + std::to_string(n)});
          });
        } catch (const std::exception& e) {
          if (failed++ == 0) firstError = e.what();
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed, 0) << firstError;
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM t"), kThreads * kEach);
}

// A writer waiting for its turn holds no connection, so the writer in front
// of it can still read through the pool with every other connection taken.
TEST(ConcurrentTransactions, WaitingWritersLeaveConnectionsFree) {
  constexpr int kThreads = 3, kEach = 3;
  TempDir dir;
  auto db = tablePool(dir, kConnectionSettings);
  db->setLimits(PoolLimits{2, 2, std::chrono::seconds(300)});
  std::atomic<int> failed{0};
  std::string firstError;
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int k = 0; k < kEach; ++k) {
        try {
          withTx(*db, [&](Tx& tx) {
            tx.insert("INSERT INTO t(v) VALUES('x')");
            db->queryInt("SELECT count(*) FROM t");  // a second connection, outside the tx
          });
        } catch (const std::exception& e) {
          if (failed++ == 0) firstError = e.what();
        }
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed, 0) << firstError;
  EXPECT_EQ(db->queryInt("SELECT count(*) FROM t"), kThreads * kEach);
}

// Counts the sleeps of SQLite's busy handler while it lives: a connection
// that finds the database locked and waits for it sleeps through the file
// layer. Connections opened while it lives use it.
class SleepWatch {
 public:
  SleepWatch() : base_(sqlite3_vfs_find(nullptr)), watch_(*base_) {
    sleeps = 0;
    realSleep = base_->xSleep;
    watch_.zName = "zemora-test-sleep-watch";
    watch_.xSleep = [](sqlite3_vfs* vfs, int micros) {
      ++sleeps;
      return realSleep(vfs, micros);
    };
    sqlite3_vfs_register(&watch_, 1);
  }
  ~SleepWatch() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&watch_);
  }
  SleepWatch(const SleepWatch&) = delete;
  SleepWatch& operator=(const SleepWatch&) = delete;

  static inline std::atomic<int> sleeps{0};

 private:
  static inline int (*realSleep)(sqlite3_vfs*, int) = nullptr;
  sqlite3_vfs* base_;
  sqlite3_vfs watch_;
};

// Another program holding the write lock is still waited for (busy timeout).
TEST(ConcurrentTransactions, AnotherProgramsWriteLockIsWaitedFor) {
  TempDir dir;
  SleepWatch watch;
  auto db = tablePool(dir, kConnectionSettings);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "t.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t(v) VALUES('other')", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  std::atomic<bool> done{false};
  std::string error;
  std::thread writer([&] {
    try {
      withTx(*db, [&](Tx& tx) { tx.insert("INSERT INTO t(v) VALUES('ours')"); });
    } catch (const std::exception& e) {
      error = e.what();
    }
    done = true;
  });
  // The writer has found the database locked and is waiting for it.
  test::waitUntil([&] { return SleepWatch::sleeps > 0 || done; });
  EXPECT_GT(SleepWatch::sleeps, 0) << "the writer did not wait";
  EXPECT_FALSE(done) << error;
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  writer.join();
  sqlite3_close(other);
  EXPECT_EQ(error, "");
  EXPECT_EQ(values(*db), (std::vector<std::string>{"other", "ours"}));
}

}  // namespace
}  // namespace zemora
