// Small text helpers shared by every subsystem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zemora {

// Removes white space from both ends.
std::string trim(std::string_view s);

// Trims and folds every run of white space inside into one blank; used for
// names that people type.
std::string collapseSpaces(std::string_view s);

// Lower-cases ASCII letters only; for keys and names compared byte by byte.
std::string toLower(std::string_view s);

// Lower-cases every letter by Unicode's simple case mapping ("ÉFUA" becomes
// "éfua"), UTF-8 in and out. Bytes that are not valid UTF-8 are kept as they
// are.
std::string lowerCase(std::string_view s);

// Parses a whole base-10 signed 64-bit number (optional sign, digits only).
std::optional<int64_t> parseInt64(std::string_view s);

// printf-style formatting into a std::string.
std::string strf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zemora
