// Reading the merged settings (a JSON object of texts) for print jobs.
#pragma once

#include <string>

#include "store/db.h"

namespace zemora {

// The setting as text; "" when missing or not a text.
inline std::string settingText(const json& settings, const char* key) {
  auto it = settings.find(key);
  return it != settings.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace zemora
