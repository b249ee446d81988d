// Local days and months as the reports cut time: a period runs from its
// start (included) to its end (excluded), both "YYYY-MM-DD HH:MM:SS" texts
// compared as text with the stored times.
#pragma once

#include <string>

#include "store/clock.h"

namespace zemora {

struct DayBounds {
  std::string start;  // the day at 00:00:00
  std::string end;    // the next day at 00:00:00
};

// The local day of `moment`.
DayBounds dayBounds(Clock::time_point moment);

// The local day `day` (YYYY-MM-DD, already valid).
DayBounds dayBounds(const std::string& day);

// `day` moved by `n` days (either way).
std::string addDays(const std::string& day, int n);

// "YYYY-MM" moved by `n` months (either way).
std::string addMonths(const std::string& month, int n);

// The day in words: "Tuesday, 05 Mar 2024".
std::string dayWords(const std::string& day);

}  // namespace zemora
