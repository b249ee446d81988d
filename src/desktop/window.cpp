/*
 * Shows the program's pages in a window and returns when the user is done with them. runWindow
 * tries the built-in web window first, with a second thread that closes it on the quit signal.
 * Without such a window, runBrowserFallback starts a browser in app mode and waits for its process
 * to end. If that fails or ends too soon, the system's default browser gets the address and a
 * message box stands in for the window. Each way blocks the caller, so the return marks the end of
 * the session.
 */
#include "desktop/window.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/message_box.h"
#include "platform/spawn.h"
#include "platform/window_host.h"
#include "util/log.h"
#include "util/quit_signal.h"
#include "util/version.h"

namespace fs = std::filesystem;

namespace zemora {
namespace {

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kMinWidth = 1000, kMinHeight = 620;

bool isExecutableFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

bool debugSwitchOn() {
  const char* v = std::getenv("ZEMORA_DEBUG");
  return v && std::string(v) == "1";
}

const std::vector<std::string>& browserNames() {
  static const std::vector<std::string> names = {
      "chromium",       "chromium-browser",      "google-chrome", "google-chrome-stable",
      "microsoft-edge", "microsoft-edge-stable",
  };
  return names;
}

const std::vector<std::string>& browserInstallPaths() {
  static const std::vector<std::string> paths = {
      "/usr/bin/chromium",         "/usr/bin/chromium-browser",    "/snap/bin/chromium",
      "/opt/google/chrome/chrome", "/opt/microsoft/msedge/msedge",
  };
  return paths;
}

std::string findBrowserIn(const std::string& pathVar, const std::vector<std::string>& names,
                          const std::vector<std::string>& installPaths) {
  std::vector<std::string> dirs;
  size_t start = 0;
  // The last entry has no colon after it, so the end of the text stands in for one and start then
  // passes the size, ending the loop. "/usr/bin::bin:/snap/bin" gives /usr/bin and /snap/bin: the
  // empty entry and the relative "bin" are dropped.
  while (start <= pathVar.size()) {
    size_t colon = pathVar.find(':', start);
    if (colon == std::string::npos) colon = pathVar.size();
    // An empty entry would mean the working folder; a browser is never
    // taken from there.
    if (colon > start && pathVar[start] == '/')
      dirs.push_back(pathVar.substr(start, colon - start));
    start = colon + 1;
  }
  // Names are the outer loop, so an earlier name wins wherever it lies in PATH; the order of
  // folders only decides between files of the same name.
  for (const auto& name : names)
    for (const auto& dir : dirs)
      if (isExecutableFile(fs::path(dir) / name)) return (fs::path(dir) / name).string();
  for (const auto& p : installPaths)
    if (isExecutableFile(p)) return p;
  return "";
}

std::string findBrowser() {
  const char* path = std::getenv("PATH");
  // Without a PATH the fixed install paths are still tried.
  return findBrowserIn(path ? path : "", browserNames(), browserInstallPaths());
}

std::vector<std::string> appModeArgs(const std::string& browser, const std::string& url,
                                     const std::string& dataDir) {
  // The first item is the program to run. The profile folder of its own keeps this browser apart
  // from the user's everyday one, which would otherwise take over the address and let the new
  // process end at once.
  return {browser,
          "--app=" + url,
          "--user-data-dir=" + (fs::path(dataDir) / "browser").string(),
          "--no-first-run",
          "--no-default-browser-check",
          "--start-maximized",
          "--disable-features=Translate"};
}

void runBrowserFallback(const std::string& url, const std::string& dataDir) {
  std::string browser = findBrowser();
  if (!browser.empty()) {
    std::string err;
    auto started = std::chrono::steady_clock::now();
    pid_t pid = platform::spawnProcess(appModeArgs(browser, url, dataDir), err);
    if (pid < 0) {
      logLine("browser: " + err);
    } else {
      // Each round waits up to an hour, and the loop repeats until the process has ended, so a
      // long working day is no limit.
      while (!platform::waitProcessFor(pid, std::chrono::hours(1))) {
      }
      // A browser that ran longer than kHandOverTime was the user's session, so its end is the end
      // of the work. One that ended sooner is not taken for a session, and the steps below keep
      // the program open instead.
      if (std::chrono::steady_clock::now() - started > kHandOverTime) return;
    }
  }
  std::string err;
  platform::spawnDetached({"xdg-open", url}, err);  // a failure leaves the notice
  platform::messageBox(kDisplayName,
                       std::string(kDisplayName) +
                           " is open in your web browser.\n\nKeep this message open while you "
                           "work. Click OK only when you want to close " +
                           kDisplayName + ".",
                       platform::kBoxInfo);
}

void runWindow(const std::string& url, const std::string& dataDir) {
  bool debug = debugSwitchOn();
  platform::WindowOptions options{kDisplayName, kWidth, kHeight, true};
  std::unique_ptr<platform::WebWindow> window =
      platform::createWebWindow(debug, (fs::path(dataDir) / "webview").string(), true, options);
  if (!window) {
    // A failed attempt leaves nothing behind: the host cleans up after itself.
    logLine("window not available, falling back to a browser window");
    runBrowserFallback(url, dataDir);
    return;
  }
  platform::showMaximised(*window);
  platform::setMinimumSize(*window, kMinWidth, kMinHeight);
  platform::navigate(*window, url);
  // Turned on only once there is a window to close, and before the watcher starts waiting for the
  // signal.
  setQuitWatch(true);

  // The quit signal closes the window; the watcher ends with the window too.
  std::atomic<bool> closed{false};
  // The thread uses the window and the flag by reference, so it must be joined before either goes
  // out of scope. Waiting in steps of 200 ms lets it notice a window the user closed, even when no
  // quit signal comes.
  std::thread watcher([&] {
    while (!closed.load()) {
      if (waitForQuit(std::chrono::milliseconds(200))) {
        platform::closeWebWindow(*window);
        return;
      }
    }
  });
  platform::runWebWindow(*window);
  // Set before the join: otherwise the watcher would go on waiting for a quit signal and the join
  // might not return.
  closed.store(true);
  watcher.join();
}

}  // namespace zemora
