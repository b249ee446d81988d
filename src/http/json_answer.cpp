/*
 * Fills a response with JSON, replacing invalid UTF-8 in strings because dump would otherwise
 * throw on it.
 */
#include "http/json_answer.h"

namespace zemora {

void writeJSON(httplib::Response& res, int status, const nlohmann::json& value) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                  "application/json; charset=utf-8");
}

}  // namespace zemora
