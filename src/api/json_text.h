// Writing JSON text straight into a buffer, for long lists where building a
// json value first would cost more than the query. The output matches what
// writeJSON would write for the same values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <httplib.h>

#include "store/db.h"

namespace zemora {

// Appends `s` as a JSON string; bytes that are not valid UTF-8 become U+FFFD.
void appendJSONString(std::string& out, std::string_view s);

void appendJSONInt(std::string& out, int64_t v);

// Appends column `i` of the row as its JSON value: integers and reals as
// numbers, texts (and BLOBs) as strings, NULL as null.
void appendJSONColumn(std::string& out, const Row& r, int i);

// Writes a finished JSON text as a 200 answer, the way writeJSON does.
void writeJSONText(httplib::Response& res, std::string&& text);

// Writes a finished JSON text that its owner keeps for other answers too,
// ending with the newline writeJSONText adds, as a 200 answer. It is sent
// from where it is kept, piece by piece, never copied whole.
void writeKeptJSONText(httplib::Response& res, std::shared_ptr<const std::string> text);

}  // namespace zemora
