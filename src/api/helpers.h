// Helpers every handler uses to read requests and write answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/request.h"

namespace zemora {

// Writes `value` as JSON (keys sorted) with a trailing newline, no-store.
void writeJSON(httplib::Response& res, int status, const json& value);

// Arrays and objects nested deeper than this are refused; no request of
// this program comes near it.
inline constexpr size_t kMaxJsonDepth = 64;

// The body as JSON; 400 "Invalid request: ..." when it cannot be read or is
// nested deeper than kMaxJsonDepth.
json readJSON(const Request& req);

// How deeply arrays and objects nest in a JSON text, counted without
// parsing it (brackets inside strings do not count); counting stops once
// the depth passes `stopAbove`.
size_t jsonDepth(std::string_view text, size_t stopAbove = SIZE_MAX);

// The wildcard `name` as an id above 0; 400 "invalid id" otherwise.
int64_t pathID(const Request& req, const std::string& name);

// A query parameter as a whole number; `def` when missing or not a number.
int64_t qInt(const Request& req, const std::string& name, int64_t def);

struct DateRange {
  std::string firstDay, lastDay;  // YYYY-MM-DD
  std::string start, end;         // [start, end) as YYYY-MM-DD HH:MM:SS
};

// The "from" and "to" query parameters as a range of whole days.
DateRange dateRange(const Request& req);

// True when the Host header names the loopback.
bool allowedHost(const std::string& host);

// Typed readers for members of a JSON body: a missing or null member gives
// the zero value; a member of the wrong type is a 400 "Invalid request: ...".
std::string jsonStr(const json& body, const char* key);
int64_t jsonInt(const json& body, const char* key);
bool jsonBool(const json& body, const char* key);

}  // namespace zemora
