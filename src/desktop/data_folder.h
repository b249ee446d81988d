// Where a copy of the program keeps the shop's data.
#pragma once

#include <optional>
#include <string>

namespace zemora {

// The data folder: `given` made absolute when set; else "data" beside the
// executable when it holds zemora.db or "portable.txt" sits next to the
// executable; else the user's application-data folder joined with
// "ZemoraPOS" (the temporary folder when there is none). `exeDir` overrides
// the executable's folder (tests).
std::string resolveDataDir(const std::string& given,
                           const std::optional<std::string>& exeDir = std::nullopt);

}  // namespace zemora
