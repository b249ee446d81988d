// Where things live on this system.
#pragma once

#include <optional>
#include <string>

namespace zemora::platform {

// The folder that holds the running executable; nullopt when unknown.
std::optional<std::string> executableDir();

// The user's roaming application-data folder ($XDG_DATA_HOME, else
// ~/.local/share); nullopt when the system cannot name it.
std::optional<std::string> userDataDir();

// The folder for runtime files such as lock files ($XDG_RUNTIME_DIR, else
// the temporary folder).
std::string runtimeDir();

std::string tempDir();

}  // namespace zemora::platform
