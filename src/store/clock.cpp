/*
 * Derives the current time from the system clock plus one shared atomic offset and renders it as
 * local text, so a shifted clock moves timestamps and dates together. Parsing goes the other way:
 * length, separators and digits are checked first, then sscanf splits the fields, then their
 * ranges are checked. The functions that step to the next day do no checks of their own and rely
 * on text that parseDay would accept.
 */
#include "store/clock.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace zemora {
namespace {

std::atomic<int64_t> offsetSeconds{0};

// The format ends in %c, which must find nothing: a leftover character raises n to want + 1 and
// the text is refused. f must hold six ints even for a date, since all six addresses are passed.
bool readFields(const std::string& text, const char* fmt, int want, int* f) {
  char tail = 0;
  int n = std::sscanf(text.c_str(), fmt, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &tail);
  return n == want;
}

bool validDate(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 is a leap year through the 400 rule and 1900 is not, so February 29 passes only for the
  // first.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int max = days[m - 1] + (m == 2 && leap ? 1 : 0);
  return d <= max;
}

}  // namespace

Clock::time_point clockNow() {
  return Clock::now() + std::chrono::seconds(offsetSeconds.load());
}

void shiftClock(std::chrono::seconds by) {
  offsetSeconds += by.count();
}
void resetClock() {
  offsetSeconds = 0;
}

std::string localTimeStr(Clock::time_point t) {
  std::time_t tt = Clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

std::string nowStr() {
  return localTimeStr(clockNow());
}

std::string todayStr() {
  return nowStr().substr(0, 10);
}

std::optional<Clock::time_point> parseLocalTime(const std::string& text) {
  int f[6];
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ') return std::nullopt;
  // The digit check comes first because %d alone would also take signs and leading blanks. The
  // colons at 13 and 16 are left to the format below.
  for (size_t i = 0; i < text.size(); ++i)
    if (i != 4 && i != 7 && i != 10 && i != 13 && i != 16 && (text[i] < '0' || text[i] > '9'))
      return std::nullopt;
  if (!readFields(text, "%4d-%2d-%2d %2d:%2d:%2d%c", 6, f)) return std::nullopt;
  if (!validDate(f[0], f[1], f[2]) || f[3] > 23 || f[4] > 59 || f[5] > 59) return std::nullopt;
  std::tm tm{};
  tm.tm_year = f[0] - 1900;
  tm.tm_mon = f[1] - 1;
  tm.tm_mday = f[2];
  tm.tm_hour = f[3];
  tm.tm_min = f[4];
  tm.tm_sec = f[5];
  // -1 makes mktime work out for itself whether daylight saving applies at that time.
  tm.tm_isdst = -1;
  std::time_t tt = std::mktime(&tm);
  if (tt == -1) return std::nullopt;
  return Clock::from_time_t(tt);
}

std::optional<std::string> parseDay(const std::string& text) {
  int f[6];
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return std::nullopt;
  if (!readFields(text, "%4d-%2d-%2d%c", 3, f)) return std::nullopt;
  if (!validDate(f[0], f[1], f[2])) return std::nullopt;
  char buf[40];  // room for any int the compiler can imagine
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", f[0], f[1], f[2]);
  return std::string(buf);
}

std::string nextDay(const std::string& day) {
  int y = 0, m = 0, d = 0;
  std::sscanf(day.c_str(), "%d-%d-%d", &y, &m, &d);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  // May run past the end of the month: mktime normalises it, so 2024-12-32 becomes 2025-01-01.
  tm.tm_mday = d + 1;
  tm.tm_hour = 12;  // noon keeps daylight-saving jumps away from the date
  tm.tm_isdst = -1;
  std::mktime(&tm);
  char buf[40];  // room for any int the compiler can imagine
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::string dayEndBound(const std::string& day) {
  // "10000-01-01" would sort before every other date.
  if (day >= "9999-12-31") return "9999-12-31 24:00:00";
  return nextDay(day) + " 00:00:00";
}

}  // namespace zemora
