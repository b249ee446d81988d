// The longest free texts the program takes, and the refusal past them.
#pragma once

#include <cstddef>
#include <string_view>

namespace zemora {

// Longest free texts, in characters.
inline constexpr size_t kMaxName = 120;   // names of people, products, categories
inline constexpr size_t kMaxPhone = 40;   // phone numbers
inline constexpr size_t kMaxNote = 1000;  // notes, reasons, descriptions, settings texts
inline constexpr size_t kMaxRef = 100;    // references and codes
inline constexpr size_t kMaxUsername = 40;

// 400 "The <what> is too long (at most <max> characters)." when `text` has
// more than `max` characters (Unicode code points).
void checkLength(std::string_view text, size_t max, const char* what);

}  // namespace zemora
