// Zemora POS: start-up, serving, and shutdown in a fixed order.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/app.h"
#include "app/options.h"
#include "app/routes.h"
#include "app/server.h"
#include "app/startup.h"
#include "app/stop_signal.h"
#include "app/version.h"
#include "platform/allocator.h"
#include "platform/instance_lock.h"
#include "platform/interrupt.h"
#include "platform/private_files.h"
#include "update/update.h"
#include "util/log.h"
#include "util/text.h"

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
      // The window onto the running copy comes with the window host; with
      // no window there is nothing more to do.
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

  app->updExePath = selfUpdatePath();
  // The console wait below ends the program on a quit request.
  app->upd.canRestart = [] { return true; };

  server.start(std::make_unique<Router>(*app, apiRoutes()));
  StopSignal stop;
  std::thread updates([&] { updateLoop(*app, stop); });
  logLine("listening on " + clientURL);

  // Until the window host exists the program always runs as with no-window.
  std::printf("%s is running at %s\nPress Ctrl+C to stop.\n", kDisplayName, clientURL.c_str());
  std::fflush(stdout);
  waitForInterrupt();

  logLine("shutting down");
  stop.close();
  server.stop(std::chrono::seconds(5));
  updates.join();
  app->Close();
  finishUpdate(*app, args);
  return 0;
}
