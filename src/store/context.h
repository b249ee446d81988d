// What every part of the program shares, and nothing more: the shop
// database with the lock that guards swapping it, and the data folder. Each
// subsystem keeps its own state itself; the program's start-up makes both
// and hands them to the handlers and tasks that need them.
#pragma once

#include <memory>
#include <shared_mutex>
#include <string>

#include "store/db.h"

namespace zemora {

struct Context {
  // Guards `db`: requests and backups hold the read side; closing and
  // restoring take the write side. Always taken before any other lock.
  std::shared_mutex mu;
  std::unique_ptr<Pool> db;  // none while a restore swaps the file, and after closing
  // Until start-up has opened `db`: what the staff are told instead (the
  // database check, a copy that is still closing, or why it failed), and
  // whether opening failed. Empty once the database is open.
  std::string openingNote;
  bool openingFailed = false;
  std::string dataDir;
  std::string dbPath;
};

}  // namespace zemora
