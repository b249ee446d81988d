#include "app/startup.h"

#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/private_files.h"
#include "util/log.h"
#include "util/version.h"

namespace fs = std::filesystem;

namespace zemora {
namespace {
constexpr uintmax_t kLogLimit = 5242880;  // 5 MiB
}  // namespace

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
    if (fs::exists(fs::symlink_status(fs::path(*dir) / "portable.txt", ec))) return data.string();
  }
  if (auto roaming = platform::userDataDir()) return (fs::path(*roaming) / kJoinedName).string();
  return (fs::path(platform::tempDir()) / kJoinedName).string();
}

void setupLogging(const std::string& dataDir) {
  fs::path logs = fs::path(dataDir) / "logs";
  std::error_code ec;
  platform::makePrivateDir(logs.string(), ec);
  fs::path log = logs / "zemora.log";
  if (fs::is_regular_file(log, ec) && fs::file_size(log, ec) > kLogLimit) {
    fs::rename(log, logs / "zemora.log.old", ec);
  }
  logToFile(log.string());
}

bool alreadyRunning(const std::string& address) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return false;
  int port = std::atoi(address.c_str() + colon + 1);
  httplib::Client cli(address.substr(0, colon), port);
  cli.set_connection_timeout(std::chrono::seconds(2));
  cli.set_read_timeout(std::chrono::seconds(2));
  cli.set_write_timeout(std::chrono::seconds(2));
  std::string body;
  auto res = cli.Get("/api/ping", [&](const char* data, size_t len) {
    body.append(data, std::min(len, 4096 - body.size()));
    return body.size() < 4096;
  });
  if (body.empty()) return false;
  try {
    auto j = nlohmann::json::parse(body);
    return j.is_object() && j.value("app", "") == kJoinedName;
  } catch (const std::exception&) {
    return false;
  }
}

void fatal(const std::string& message) {
  logLine(message);
  platform::messageBox(kDisplayName, message, platform::kBoxError);
  std::exit(1);
}

}  // namespace zemora
