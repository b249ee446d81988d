// A desktop window that shows a web page with the system's web engine
// (WebKitGTK). Everything but closeWebWindow runs on the main thread.
#pragma once

#include <memory>
#include <string>

namespace zemora::platform {

struct WindowOptions {
  std::string title;
  int width = 0;
  int height = 0;
  bool centred = false;
};

struct WebWindowState;

struct WebWindow {
  std::shared_ptr<WebWindowState> state;
};

// Makes the window and its web view with `profileDir` as the engine's
// storage (created when missing). `debug` turns on the developer tools and
// the engine's context menu; `keepFocus` hands the focus to the page
// whenever the window gets it. nullptr when no window can be made (no
// display, or the engine would not start).
std::unique_ptr<WebWindow> createWebWindow(bool debug, const std::string& profileDir,
                                           bool keepFocus, const WindowOptions& options);

// The smallest size the user can shrink the window to.
void setMinimumSize(WebWindow& window, int width, int height);

// Shows the window maximised.
void showMaximised(WebWindow& window);

void navigate(WebWindow& window, const std::string& url);

// Runs the window's event loop until the window is closed.
void runWebWindow(WebWindow& window);

// Asks the window to close, which ends runWebWindow. Safe from any thread
// and after the window has gone.
void closeWebWindow(const WebWindow& window);

}  // namespace zemora::platform
