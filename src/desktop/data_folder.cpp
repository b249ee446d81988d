/*
 * Picks one folder by trying places in a fixed order, the first match winning; it only looks at
 * the disk and creates nothing.
 */
#include "desktop/data_folder.h"

#include <filesystem>

#include "platform/paths.h"
#include "util/version.h"

namespace fs = std::filesystem;

namespace zemora {

std::string resolveDataDir(const std::string& given, const std::optional<std::string>& exeDir) {
  if (!given.empty()) {
    std::error_code ec;
    fs::path abs = fs::absolute(given, ec);
    return ec ? given : abs.lexically_normal().string();
  }
  std::optional<std::string> dir = exeDir ? exeDir : platform::executableDir();
  if (dir) {
    fs::path data = fs::path(*dir) / "data";
    std::error_code ec;
    if (fs::is_regular_file(data / "zemora.db", ec)) return data.string();
    // symlink_status looks at the name itself, so a portable.txt that is a link to nothing still
    // counts. The data folder need not exist yet.
    if (fs::exists(fs::symlink_status(fs::path(*dir) / "portable.txt", ec))) return data.string();
  }
  if (auto roaming = platform::userDataDir()) return (fs::path(*roaming) / kJoinedName).string();
  return (fs::path(platform::tempDir()) / kJoinedName).string();
}

}  // namespace zemora
