// Constants of the build.
#pragma once

namespace zemora {

inline constexpr const char* kDisplayName = "Zemora POS";
inline constexpr const char* kJoinedName = "ZemoraPOS";
inline constexpr const char* kVersion = "1.4.0";

}  // namespace zemora
