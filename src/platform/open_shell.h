// Handing a file, folder or web address to the desktop's default program.
#pragma once

#include <string>

namespace zemora::platform {

// The program that opens things the way a double click would.
inline constexpr const char* kDesktopOpener = "xdg-open";

// Starts `opener` with `target` as its one argument and does not wait for
// it. False with the reason in `err` only when the program cannot be started.
bool openInShell(const std::string& target, std::string& err,
                 const std::string& opener = kDesktopOpener);

}  // namespace zemora::platform
