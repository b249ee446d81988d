// Text as the receipt printer sees it: every character of our UTF-8 text
// becomes one byte of code page 437, so a count of characters is a count of
// printed columns. The layout functions count the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zemora {

// The printer bytes of a text: ASCII as is, a few symbols in code page 437,
// "?" for everything else. Control characters (below U+0020, and U+007F)
// print as "?" too, so that a name typed in the shop never drives the
// printer; only the renderers emit command bytes. A byte that is not part of
// valid UTF-8 counts as one character and prints as "?".
std::string toPrinterText(std::string_view s);

// The number of printed characters of a text.
size_t printedLength(std::string_view s);

// The text followed by spaces up to n characters; a longer text is cut to
// its first n characters.
std::string padRight(std::string_view s, size_t n);

// Spaces in front of the text up to n characters; a longer text stays whole.
std::string padLeft(std::string_view s, size_t n);

// Word wrap at n characters; a word longer than n is split into pieces of n.
// No lines for a text without words.
std::vector<std::string> wrapText(std::string_view s, size_t n);

// A label at the left and a value at the right margin of an n-character
// line; when they do not fit together, the label alone and then the value
// right-aligned on a line of its own (joined by a line feed).
std::string twoCol(std::string_view left, std::string_view right, size_t n);
// The same as one line, or two when they do not fit together.
std::vector<std::string> twoColLines(std::string_view left, std::string_view right, size_t n);

}  // namespace zemora
