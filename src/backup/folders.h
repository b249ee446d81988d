// Where exports go, and how files, folders and addresses are opened on the
// desktop.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zemora {

struct Folders {
  // The user's Documents folder; empty: asked of the system when needed.
  std::string documentsDir;
  // The program that opens files, folders and addresses on the desktop.
  std::string opener = "xdg-open";
  // The download address of a new version the updater has found; none when
  // no version is waiting.
  std::function<std::optional<std::string>()> waitingUpdateURL = [] {
    return std::optional<std::string>();
  };
};

}  // namespace zemora
