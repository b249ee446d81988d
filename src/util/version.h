// Constants of the build.
#pragma once

namespace zemora {

inline constexpr const char* kDisplayName = "Zemora POS";
inline constexpr const char* kJoinedName = "ZemoraPOS";
inline constexpr const char* kVersion = "1.4.0";
inline constexpr const char* kTagline = "Every zemora, accounted for.";
// The maker's contact, shown on the About page.
inline constexpr const char* kDeveloper = "Zemora Software";
inline constexpr const char* kDeveloperPhone = "";

}  // namespace zemora
