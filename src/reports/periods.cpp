/*
 * Turns day and month texts into calendar values, shifts them, and prints them back zero-padded,
 * so that text order stays date order. Parsing goes through readDay and printing through dayText,
 * while the day windows are cut from text alone. Inputs must already be well-formed dates.
 */
#include "reports/periods.h"

#include <chrono>
#include <cstdio>

namespace zemora {
namespace {

using namespace std::chrono;

year_month_day readDay(const std::string& day) {
  int y = 0;
  unsigned m = 0, d = 0;
  std::sscanf(day.c_str(), "%d-%u-%u", &y, &m, &d);
  return year_month_day{year{y}, month{m}, std::chrono::day{d}};
}

std::string dayText(year_month_day ymd) {
  char buf[40];  // room for any year the compiler can imagine
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

}  // namespace

DayBounds dayBounds(Clock::time_point moment) {
  return dayBounds(localTimeStr(moment).substr(0, 10));
}

DayBounds dayBounds(const std::string& day) {
  return {day + " 00:00:00", dayEndBound(day)};
}

std::string addDays(const std::string& day, int n) {
  // Going through sys_days counts real days, so month ends and leap years carry: 2024-02-28 plus 2
  // gives 2024-03-01.
  return dayText(year_month_day{sys_days{readDay(day)} + days{n}});
}

std::string addMonths(const std::string& month, int n) {
  // Day 1 exists in every month, so the month step always lands on a real date: 2024-11 plus 3
  // gives 2025-02.
  year_month_day ymd = readDay(month + "-01");
  return dayText(ymd + months{n}).substr(0, 7);
}

std::string dayWords(const std::string& day) {
  static const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  year_month_day ymd = readDay(day);
  weekday wd{sys_days{ymd}};
  char buf[80];
  // c_encoding starts at 0 for Sunday, but months start at 1, hence the minus 1.
  std::snprintf(buf, sizeof buf, "%s, %02u %s %04d", kWeekdays[wd.c_encoding()],
                static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                static_cast<int>(ymd.year()));
  return buf;
}

}  // namespace zemora
