// The program's parts as start-up makes them: the context every subsystem
// shares, and beside it each subsystem's own state. Only the composition
// root sees them all; it hands each handler and task what it needs.
#pragma once

#include <memory>
#include <string>

#include "accounts/limiter.h"
#include "accounts/session.h"
#include "api/web_files.h"
#include "backup/backups.h"
#include "backup/folders.h"
#include "catalogue/till_feed.h"
#include "online/service.h"
#include "printing/logo_cache.h"
#include "store/context.h"
#include "update/updater.h"

namespace zemora {

struct App {
  Context ctx;
  std::shared_ptr<const WebFiles> webFS;
  LoginLimiter limiter;
  SessionCache sessions;
  TillFeedCache tillFeed;
  LogoCache logos;
  Backups backups;
  Folders folders;
  OnlineService online;
  // Self-update state; last, so that its download task ends before the
  // rest goes away.
  Updater updater;

  // Checkpoints and closes the database (write side of `ctx.mu`).
  void Close();
};

// Creates the data folder and wires the subsystems together; the database
// is not opened yet. Throws with the reason on failure.
std::unique_ptr<App> makeApp(const std::string& dataDir, std::shared_ptr<const WebFiles> web);

// Opens, checks and migrates the database, puts every default setting in
// place, and only then hands it to requests (`ctx.db`, under the write side
// of `ctx.mu`). Throws with the reason on failure, leaving `ctx.db` empty.
void openShopData(App& app);

// makeApp, then openShopData.
std::unique_ptr<App> NewApp(const std::string& dataDir, std::shared_ptr<const WebFiles> web);

}  // namespace zemora
