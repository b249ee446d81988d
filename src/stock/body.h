// Readers for request members that the shared helpers do not cover.
#pragma once

#include <cstdint>
#include <optional>

#include "api/request.h"

namespace zemora {

// A whole number that may be left out: nullopt when the member is missing or
// null; 400 "Invalid request: ..." when it is of another type.
std::optional<int64_t> jsonOptInt(const json& body, const char* key);

// A list of objects; an empty list when missing or null, 400 otherwise.
json jsonObjects(const json& body, const char* key);

}  // namespace zemora
