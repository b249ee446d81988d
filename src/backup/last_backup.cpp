/*
 * Recognises backup files by name, orders them by the time in the name, and finds the newest by
 * modification time. The order relies on the fixed layout that isBackupName accepts.
 */
#include "backup/last_backup.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>

#include "store/clock.h"

namespace zemora {

namespace fs = std::filesystem;

bool isBackupName(const std::string& name) {
  // Longer names are never made here, and the matcher recurses per character.
  if (name.size() > 120) return false;
  static const std::regex rule(R"(^zemora-[0-9]{8}-[0-9]{6}(-[a-z0-9-]+)?\.db$)");
  return std::regex_match(name, rule);
}

namespace {

// The name without ".db" and its sibling number (1 for the first).
std::pair<std::string, int64_t> orderKey(const std::string& name) {
  constexpr size_t kStamp = 22;  // "zemora-YYYYMMDD-HHMMSS"
  std::string stem = name.size() > 3 ? name.substr(0, name.size() - 3) : name;
  size_t dash = stem.rfind('-');
  // The dash before the time is at index 15, below kStamp, so the time is not taken for a sibling
  // number. At most eight digits pass, which stoll can hold.
  if (dash != std::string::npos && dash >= kStamp && dash + 1 < stem.size() &&
      dash + 10 > stem.size() &&
      stem.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
    int64_t n = std::stoll(stem.substr(dash + 1));
    if (n >= 2) return {stem.substr(0, dash), n};
  }
  return {stem, 1};
}

}  // namespace

// As plain text "-2.db" would sort before ".db"; the keys (stem, 1) and (stem, 2) put the sibling
// second, and 10 after 9.
bool madeBefore(const std::string& a, const std::string& b) {
  return orderKey(a) < orderKey(b);
}

std::string lastBackupTime(const std::string& dataDir) {
  std::error_code ec;
  fs::directory_iterator it(fs::path(dataDir) / "backups", ec), end;
  if (ec) return "";
  std::optional<fs::file_time_type> newest;
  for (; it != end; it.increment(ec)) {
    if (ec) return "";
    if (!isBackupName(it->path().filename().string())) continue;
    auto t = it->last_write_time(ec);
    // A file whose time cannot be read is skipped, and the others still count.
    if (ec) continue;
    if (!newest || t > *newest) newest = t;
  }
  if (!newest) return "";
  auto sys = std::chrono::file_clock::to_sys(*newest);
  return localTimeStr(std::chrono::time_point_cast<Clock::duration>(sys));
}

}  // namespace zemora
