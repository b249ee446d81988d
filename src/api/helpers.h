// Helpers every handler uses to read requests and write answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "api/request.h"
#include "http/json_answer.h"
#include "util/text_limits.h"

namespace zemora {

// Arrays and objects nested deeper than this are refused; no request of
// this program comes near it.
inline constexpr size_t kMaxJsonDepth = 64;

// The body as JSON; 400 "Invalid request: ..." when it cannot be read, is
// nested deeper than kMaxJsonDepth or holds more values than the route takes.
json readJSON(const Request& req);

// Whether `text` holds more than `most` JSON values (arrays, objects and
// everything in them), counted without building any. Text that is not JSON
// counts as not too many: parsing it reports the fault.
bool tooManyJsonValues(std::string_view text, size_t most);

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

// jsonInt held to the bounds of util/money.h: an amount of minor units beyond
// kMaxAmount either way is 400 "That amount is too large."; a count of pieces
// beyond kMaxCount is 400 "That quantity is too large.".
int64_t jsonMoney(const json& body, const char* key);
int64_t jsonQty(const json& body, const char* key);

}  // namespace zemora
