// Dotted version texts such as "1.4.0" or "v1.10".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zemora {

// 1 to 4 dot-separated whole numbers after trimming and one leading "v";
// nullopt for anything else ("1.5-beta").
std::optional<std::vector<uint64_t>> parseVersion(std::string_view text);

// True only when both parse and `a` is greater, missing parts counting as 0.
bool newerVersion(std::string_view a, std::string_view b);

}  // namespace zemora
