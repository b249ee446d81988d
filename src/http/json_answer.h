// An answer whose body is JSON.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace zemora {

// Writes `value` as JSON (keys sorted) with a trailing newline, no-store.
void writeJSON(httplib::Response& res, int status, const nlohmann::json& value);

}  // namespace zemora
