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

// The user's home folder ($HOME, else the password database); nullopt when
// the system cannot name it.
std::optional<std::string> homeDir();

// One of the user's named folders as `xdg-user-dir` reports it (for example
// "DOCUMENTS" or "DESKTOP"); when that tool is missing or gives nothing
// useful, the home folder joined with `fallbackName`. nullopt without a home.
std::optional<std::string> userFolder(const std::string& which, const std::string& fallbackName);

}  // namespace zemora::platform
