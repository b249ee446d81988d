#include "util/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>

namespace zemora {
namespace {

std::mutex logMu;
FILE* logFile = nullptr;

std::string stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

void logLine(const std::string& message) {
  std::string line = stamp() + " " + message;
  if (line.empty() || line.back() != '\n') line += '\n';
  std::lock_guard lock(logMu);
  std::fputs(line.c_str(), stderr);
  if (logFile) {
    std::fputs(line.c_str(), logFile);
    std::fflush(logFile);
  }
}

bool logToFile(const std::string& path) {
  // A new log is the owner's alone (it names users and what they did); an
  // existing one keeps its permissions.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  FILE* f = ::fdopen(fd, "a");
  if (!f) {
    ::close(fd);
    return false;
  }
  std::lock_guard lock(logMu);
  if (logFile) std::fclose(logFile);
  logFile = f;
  return true;
}

}  // namespace zemora
