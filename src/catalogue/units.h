// Wording counts of pieces: "3", "1 sachet", "5 batteries".
#pragma once

#include <cstdint>
#include <string>

namespace zemora {

// The English plural of a word: "box" -> "boxes", "berry" -> "berries",
// "tray" -> "trays". Letter case is kept; upper-case endings are not
// recognised ("BOX" -> "BOXs").
std::string plural(const std::string& word);

// A count in the product's unit: the bare number for "pc" (or no unit),
// else the number and the unit, plural unless the count is 1 or -1.
std::string piecesText(int64_t count, const std::string& unit);

}  // namespace zemora
