/*
 * Recognises a packaged copy by the marker file beside it alone; an empty path counts as not
 * packaged.
 */
#include "desktop/packaged.h"

#include <filesystem>

namespace zemora {

namespace fs = std::filesystem;

bool isPackagedExe(const std::string& exePath) {
  if (exePath.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(fs::path(exePath).parent_path() / kPackagedMarkerName, ec);
}

}  // namespace zemora
