// Zemora POS: start-up, serving, and shutdown in a fixed order.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/app.h"
#include "app/options.h"
#include "app/routes.h"
#include "app/startup.h"
#include "backup/backup_loop.h"
#include "desktop/data_folder.h"
#include "desktop/install.h"
#include "desktop/packaged.h"
#include "desktop/running_copy.h"
#include "desktop/window.h"
#include "http/server.h"
#include "online/loop.h"
#include "platform/allocator.h"
#include "platform/instance_lock.h"
#include "platform/interrupt.h"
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
    app = NewApp(dataDir, web);
  } catch (const std::exception& e) {
    fatal(strf("The shop database could not be opened.\n\n%s\n\nData folder: %s", e.what(),
               dataDir.c_str()));
  }

  // A packaged copy is replaced only by the package manager, whatever the
  // environment asks.
  app->updater.packaged = isPackagedExe(runningExe());
  if (!app->updater.packaged) app->updater.exePath = selfUpdatePath(isInstalledExe);
  if (!app->updater.exePath.empty()) noteInstalledVersion();
  // A restart for an update needs a quit request that really ends the
  // program: the window or the console wait, not a browser.
  app->updater.canRestart = [] { return quitWatched(); };

  server.start(makeRouter(*app, apiRoutes(*app)));
  StopSignal stop;
  std::thread backups([&] { backupLoop(app->ctx, app->backups, stop); });
  OnlineTask online(app->ctx, app->online, app->backups);
  online.start();
  std::thread updates([&] { updateLoop(app->ctx, app->updater, stop); });
  logLine("listening on " + clientURL);

  if (opt.noWindow) {
    std::printf("%s is running at %s\nPress Ctrl+C to stop.\n", kDisplayName, clientURL.c_str());
    std::fflush(stdout);
    waitForInterrupt();
  } else {
    runWindow(clientURL, dataDir);
  }

  logLine("shutting down");
  stop.close();
  online.stop();
  server.stop(std::chrono::seconds(5));
  backups.join();
  updates.join();
  exitBackup(app->ctx, app->backups);
  app->Close();
  finishUpdate(app->updater, args);
  return 0;
}
