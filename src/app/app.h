// The one application object: the database pool and everything the request
// handlers and background tasks share.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "accounts/limiter.h"
#include "api/web_files.h"
#include "store/db.h"
#include "update/updater.h"
#include "util/nudge_queue.h"

namespace zemora {

struct App {
  // Guards `db`: requests and backups hold the read side; closing and
  // restoring take the write side. Always taken before any other lock.
  std::shared_mutex mu;
  std::unique_ptr<Pool> db;  // none while a restore swaps the file, and after Close
  std::string dataDir;
  std::string dbPath;
  std::shared_ptr<const WebFiles> webFS;
  loginLimiter limiter;
  std::mutex backup;  // one backup at a time
  std::mutex logoMu;  // guards logoCache
  std::map<std::string, std::string> logoCache;
  std::string updExePath;  // executable an update may replace; empty for none
  NudgeQueue onlineNudge{4};
  std::string onlineBase;  // the online service's address, without a trailing "/"
  // Self-update state; last, so that its download task ends before the
  // rest goes away.
  Updater upd;

  // The user's Documents folder; empty: asked of the system when needed.
  std::string documentsDir;
  // The program that opens files, folders and addresses on the desktop.
  std::string opener = "xdg-open";

  // Checkpoints and closes the database (write side of `mu`).
  void Close();
};

// Creates the data folder, opens and migrates the database and puts every
// default setting in place. Throws with the reason on failure.
std::unique_ptr<App> NewApp(const std::string& dataDir, std::shared_ptr<const WebFiles> web);

}  // namespace zemora
