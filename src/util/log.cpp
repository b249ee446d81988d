#include "util/log.h"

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
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return false;
  std::lock_guard lock(logMu);
  if (logFile) std::fclose(logFile);
  logFile = f;
  return true;
}

}  // namespace zemora
