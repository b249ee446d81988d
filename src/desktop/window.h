// Showing the web client: the program's own window, or a browser when the
// window cannot be made.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace zemora {

// Shows the client at `url` and returns when the user has closed it.
void runWindow(const std::string& url, const std::string& dataDir);

// True only when ZEMORA_DEBUG is exactly "1".
bool debugSwitchOn();

// The names looked up on PATH, in order of preference.
const std::vector<std::string>& browserNames();
// The usual install paths tried after PATH, in order of preference.
const std::vector<std::string>& browserInstallPaths();

// The first of `names` found as an executable file in a folder of `pathVar`
// (a PATH-style list), else the first of `installPaths` that is one; empty
// when there is none.
std::string findBrowserIn(const std::string& pathVar, const std::vector<std::string>& names,
                          const std::vector<std::string>& installPaths);
// The same with the program's PATH and the lists above.
std::string findBrowser();

// The arguments that start `browser` as an app window onto `url` with its
// profile in the data folder's "browser" folder.
std::vector<std::string> appModeArgs(const std::string& browser, const std::string& url,
                                     const std::string& dataDir);

// A browser that ends sooner than this after starting handed its window to
// a browser that was already running.
inline constexpr std::chrono::seconds kHandOverTime{5};

// Shows the client in a browser's app window, else in the default browser
// with a notice box that stands for the program's lifetime.
void runBrowserFallback(const std::string& url, const std::string& dataDir);

}  // namespace zemora
