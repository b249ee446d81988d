/*
 * Prepares the log file at start-up and gives the program one way to end on a fatal error, which
 * is logged before the box appears.
 */
#include "app/startup.h"

#include <cstdlib>
#include <filesystem>

#include "platform/message_box.h"
#include "platform/private_files.h"
#include "util/log.h"
#include "util/version.h"

namespace fs = std::filesystem;

namespace zemora {
namespace {
constexpr uintmax_t kLogLimit = 5242880;  // 5 MiB
}  // namespace

void setupLogging(const std::string& dataDir) {
  fs::path logs = fs::path(dataDir) / "logs";
  std::error_code ec;
  platform::makePrivateDir(logs.string(), ec);
  fs::path log = logs / "zemora.log";
  if (fs::is_regular_file(log, ec) && fs::file_size(log, ec) > kLogLimit) {
    // Renamed before logToFile gets the path; the rename replaces an earlier zemora.log.old, so
    // one old log is kept.
    fs::rename(log, logs / "zemora.log.old", ec);
  }
  logToFile(log.string());
}

void fatal(const std::string& message) {
  logLine(message);
  platform::messageBox(kDisplayName, message, platform::kBoxError);
  std::exit(1);
}

}  // namespace zemora
