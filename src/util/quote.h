// Quoting and measuring texts that users typed, for messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zemora {

// The text in double quotes with backslash escapes for quotes, backslashes
// and control characters, the way names are quoted in messages.
std::string quoteText(std::string_view s);

// The number of Unicode code points of a UTF-8 text.
size_t codePoints(std::string_view s);

}  // namespace zemora
