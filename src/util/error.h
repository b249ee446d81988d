// Errors that choose the HTTP answer. A handler throws `ApiError` with the
// status and the message the shop staff should read; the wrapper maps it once.
#pragma once

#include <stdexcept>
#include <string>

namespace zemora {

struct ApiError : std::runtime_error {
  ApiError(int status, std::string msg, std::string code = "")
      : std::runtime_error(msg), status(status), msg(std::move(msg)), code(std::move(code)) {}
  int status;
  std::string msg;
  std::string code;  // machine-readable, e.g. "auth"; empty for none
};

// A one-row query found nothing; the wrapper answers 404 "Not found".
struct NoRows : std::runtime_error {
  explicit NoRows(const std::string& what = "no rows in result set") : std::runtime_error(what) {}
};

// Rethrows the exception being handled with `prefix` in front of its text,
// keeping its kind (an ApiError passes unchanged, NoRows stays NoRows).
// Call only inside a catch block.
[[noreturn]] void rethrowPrefixed(const std::string& prefix);

}  // namespace zemora
