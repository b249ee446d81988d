// Zemora POS: start-up, serving, and shutdown in a fixed order.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <shared_mutex>
#include <thread>

#include "app/app.h"
#include "app/opening.h"
#include "app/options.h"
#include "app/routes.h"
#include "app/startup.h"
#include "backup/backup_loop.h"
#include "catalogue/till_feed.h"
#include "desktop/data_folder.h"
#include "desktop/install.h"
#include "desktop/packaged.h"
#include "desktop/running_copy.h"
#include "desktop/window.h"
#include "http/server.h"
#include "online/loop.h"
#include "platform/allocator.h"
#include "platform/data_lock.h"
#include "platform/instance_lock.h"
#include "platform/interrupt.h"
#include "platform/message_box.h"
#include "platform/private_files.h"
#include "update/update.h"
#include "util/log.h"
#include "util/quit_signal.h"
#include "util/stop_signal.h"
#include "util/text.h"
#include "util/version.h"

using namespace zemora;

int main(int argc, char** argv) {
  platform::tuneAllocator();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string program = std::filesystem::path(argc > 0 ? argv[0] : "zemora-pos").filename();
  ParseResult parsed = parseOptions(args);
  if (parsed.outcome != ParseResult::Outcome::Run) {
    if (parsed.outcome == ParseResult::Outcome::Bad) std::cerr << parsed.error << "\n";
    std::cerr << usageText(program);
    return parsed.outcome == ParseResult::Outcome::Help ? 0 : 2;
  }
  const Options& opt = parsed.options;

  if (opt.uninstall) {
    runUninstall(runningExe());
    return 0;
  }
  // Only a plain start (a double-click) offers to install.
  if (!opt.anyGiven && maybeInstall(runningExe())) return 0;

  // Ctrl+C and termination requests fire the quit signal; every later
  // thread inherits the blocked signals.
  platform::watchInterrupts(requestQuit);
  platform::holdRunningLock();

  std::string dataDir = resolveDataDir(opt.data);
  std::error_code ec;
  // A new data folder is the owner's alone; an existing one keeps the
  // permissions the owner gave it.
  platform::makePrivateDir(dataDir, ec);
  if (ec)
    fatal(strf("Cannot create the data folder %s: %s", dataDir.c_str(), ec.message().c_str()));

  setupLogging(dataDir);
  logLine(strf("%s %s starting, data in %s", kDisplayName, kVersion, dataDir.c_str()));

  HttpServer server;
  std::string address = "127.0.0.1:" + std::to_string(opt.port);
  if (!server.bind(opt.port)) {
    if (alreadyRunning(address)) {
      logLine(strf("already running on %s; opening a window", address.c_str()));
      if (!opt.noWindow) runWindow("http://" + address + "/", dataDir);
      return 0;
    }
    if (!server.bind(0)) fatal(strf("Cannot start the app: %s", std::strerror(errno)));
  }
  std::string clientURL = "http://127.0.0.1:" + std::to_string(server.port()) + "/";

  std::shared_ptr<const WebFiles> web =
      opt.web.empty() ? builtInWebFiles() : folderWebFiles(opt.web);

  std::unique_ptr<App> app;
  try {
    app = makeApp(dataDir, web);
  } catch (const std::exception& e) {
    fatal(openingFailure(e.what(), dataDir));
  }

  // A packaged copy is replaced only by the package manager, whatever the
  // environment asks.
  app->updater.packaged = isPackagedExe(runningExe());
  if (!app->updater.packaged) app->updater.exePath = selfUpdatePath(isInstalledExe);
  if (!app->updater.exePath.empty()) noteInstalledVersion();
  // A restart for an update needs a quit request that really ends the
  // program: the window or the console wait, not a browser.
  app->updater.canRestart = [] { return quitWatched(); };

  // The database is opened behind the start-up page, so that the window
  // shows the program at once however long the check of a large file takes.
  platform::DataLock dataLock(platform::dataLockPath(dataDir));
  const char* hold = std::getenv(kHoldCheckVariable);
  ShopOpening opening(*app, dataLock, hold ? hold : "");
  StopSignal stop;
  std::thread backups, updates;
  OnlineTask online(app->ctx, app->online, app->backups);
  opening.start(
      [&] {
        backups = std::thread([&] { backupLoop(app->ctx, app->backups, stop); });
        online.start();
        updates = std::thread([&] { updateLoop(app->ctx, app->updater, stop); });
        logLine("listening on " + clientURL);
        if (opt.noWindow) {
          std::printf("%s is running at %s\nPress Ctrl+C to stop.\n", kDisplayName,
                      clientURL.c_str());
          std::fflush(stdout);
        }
        try {
          prepareTillList(app->ctx, app->tillFeed);
        } catch (const std::exception& e) {
          // The first till to open writes it instead.
          logLine(std::string("preparing the till's list: ") + e.what());
        }
      },
      [&](const std::string&) {
        // The window shows why; the console has nothing to show it on.
        if (opt.noWindow) requestQuit();
      });
  server.start(makeRouter(*app, apiRoutes(*app)));
  logLine("start-up page on " + clientURL);

  if (opt.noWindow)
    waitForInterrupt();
  else
    runWindow(clientURL, dataDir);

  logLine("shutting down");
  stop.close();
  opening.cancel();
  opening.join();
  online.stop();
  server.stop(std::chrono::seconds(5));
  if (backups.joinable()) backups.join();
  if (updates.joinable()) updates.join();
  if (opening.failed()) {
    if (opt.noWindow) {
      std::shared_lock lock(app->ctx.mu);
      platform::messageBox(kDisplayName, app->ctx.openingNote, platform::kBoxError);
    }
    return 1;
  }
  // The data folder stays locked until the exit backup is made and the
  // database closed: a new start meanwhile waits and says so.
  exitBackup(app->ctx, app->backups);
  app->Close();
  dataLock.release();
  finishUpdate(app->updater, args);
  return 0;
}
