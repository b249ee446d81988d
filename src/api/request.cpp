/*
 * Looks up path wildcards, query parameters and cookies by name, handing back copies, with an
 * empty string or nullopt for what is absent.
 */
#include "api/request.h"

#include "util/text.h"

namespace zemora {

std::string Request::param(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

// "?x=" and no x at all both give ""; hasQuery tells them apart.
std::string Request::query(const std::string& name) const {
  return http.has_param(name.c_str()) ? http.get_param_value(name.c_str()) : std::string();
}

std::optional<std::string> Request::cookie(const std::string& name) const {
  auto range = http.headers.equal_range("Cookie");
  for (auto it = range.first; it != range.second; ++it) {
    const std::string& line = it->second;
    size_t pos = 0;
    while (pos <= line.size()) {
      size_t end = line.find(';', pos);
      if (end == std::string::npos) end = line.size();
      std::string part = trim(std::string_view(line).substr(pos, end - pos));
      // Splits at the first '=', so "a=b=c" gives the value "b=c"; a piece without one is skipped.
      size_t eq = part.find('=');
      if (eq != std::string::npos && part.substr(0, eq) == name) {
        std::string value = part.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
          value = value.substr(1, value.size() - 2);
        return value;
      }
      pos = end + 1;
    }
  }
  return std::nullopt;
}

}  // namespace zemora
