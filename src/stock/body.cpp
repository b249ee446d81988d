/*
 * Reads optional members of a request body, looking each one up first so that missing and null get
 * the same answer.
 */
#include "stock/body.h"

#include "api/helpers.h"
#include "util/error.h"
#include "util/text.h"

namespace zemora {

// Absence is settled before jsonInt runs, so a caller can tell a value left out from a 0 that was
// sent.
std::optional<int64_t> jsonOptInt(const json& body, const char* key) {
  if (!body.is_object()) throw ApiError(400, "Invalid request: expected a JSON object");
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  return jsonInt(body, key);
}

json jsonObjects(const json& body, const char* key) {
  if (!body.is_object()) throw ApiError(400, "Invalid request: expected a JSON object");
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return json::array();
  if (!it->is_array()) throw ApiError(400, strf("Invalid request: \"%s\" must be a list", key));
  // Checked here so that callers can read fields from each item without testing its type; an empty
  // list passes.
  for (const json& item : *it)
    if (!item.is_object())
      throw ApiError(400, strf("Invalid request: every member of \"%s\" must be an object", key));
  return *it;
}

}  // namespace zemora
