/*
 * Finds folders by trying sources in order: an environment variable first, then the password
 * database, a helper program or a fixed default. homeDir feeds userDataDir and userFolder, and
 * tempDir feeds runtimeDir. Nothing here creates a folder or checks that one exists.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/spawn.h"

namespace zemora::platform {
namespace {
// An empty variable counts as unset, so callers move on to their next source.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}
}  // namespace

std::optional<std::string> executableDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path().string();
}

std::optional<std::string> homeDir() {
  if (auto home = env("HOME")) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return std::string(pw->pw_dir);
  return std::nullopt;
}

std::optional<std::string> userDataDir() {
  // A relative value is ignored, since it would shift with the working directory.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && xdg->front() == '/') return xdg;
  std::optional<std::string> home = homeDir();
  if (!home) return std::nullopt;
  return *home + "/.local/share";
}

std::optional<std::string> userFolder(const std::string& which, const std::string& fallbackName) {
  // Home comes first because it is both the base of the fallback and the answer to reject below.
  std::optional<std::string> home = homeDir();
  if (!home) return std::nullopt;
  Captured c = runCapture({"xdg-user-dir", which}, std::chrono::seconds(3));
  std::string dir = c.out;
  while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
  // The tool answers the home folder itself when the name is not set up.
  if (c.status && *c.status == 0 && !dir.empty() && dir.front() == '/' &&
      std::filesystem::path(dir).lexically_normal() != std::filesystem::path(*home).lexically_normal())
    return dir;
  return *home + "/" + fallbackName;
}

std::string runtimeDir() {
  if (auto dir = env("XDG_RUNTIME_DIR")) return *dir;
  return tempDir();
}

std::string tempDir() {
  if (auto dir = env("TMPDIR")) return *dir;
  return "/tmp";
}

}  // namespace zemora::platform
