#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace zemora::platform {
namespace {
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

std::optional<std::string> userDataDir() {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && xdg->front() == '/') return xdg;
  std::optional<std::string> home = env("HOME");
  if (!home) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
      home = std::string(pw->pw_dir);
  }
  if (!home) return std::nullopt;
  return *home + "/.local/share";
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
