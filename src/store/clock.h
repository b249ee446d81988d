// The one clock of the program. Timestamps are local time as text
// "YYYY-MM-DD HH:MM:SS"; such texts sort and compare correctly as text.
// Tests move the clock forward instead of sleeping.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zemora {

using Clock = std::chrono::system_clock;

Clock::time_point clockNow();

// Moves the program's clock by `by` (tests only); resetClock undoes it.
void shiftClock(std::chrono::seconds by);
void resetClock();

// The current local time as YYYY-MM-DD HH:MM:SS.
std::string nowStr();

// Today's local date as YYYY-MM-DD.
std::string todayStr();

std::string localTimeStr(Clock::time_point t);

// Reads "YYYY-MM-DD HH:MM:SS" as local time; nullopt when malformed.
std::optional<Clock::time_point> parseLocalTime(const std::string& text);

// Reads "YYYY-MM-DD" strictly (a real calendar day); returns the normalised
// text, nullopt when malformed.
std::optional<std::string> parseDay(const std::string& text);

// The day after `day` (YYYY-MM-DD, already valid).
std::string nextDay(const std::string& day);

// The end of the local day `day` (YYYY-MM-DD, already valid) as a bound that
// compares as text with stored times: the next day at 00:00:00, or, after
// the last day a four-digit year can name, "9999-12-31 24:00:00".
std::string dayEndBound(const std::string& day);

}  // namespace zemora
