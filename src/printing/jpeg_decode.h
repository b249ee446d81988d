// JPEG pictures through libjpeg, with limits on what one picture may cost
// however its file is made: the scans of a progressive picture and the
// memory its coefficients need. Damaged data (a file cut short among it) is
// refused. CMYK and YCCK pictures (as print shops and designers deliver
// them) are converted to RGB.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "printing/image_codec.h"

namespace zemora {

// A progressive picture holds all its coefficients in memory while its
// scans arrive, and every scan costs a pass over them.
inline constexpr int kMaxJpegScans = 100;
inline constexpr size_t kMaxJpegCoefficientBytes = 64u << 20;

// The size from the header; nullopt when the header cannot be read.
std::optional<ImageSize> jpegSize(std::string_view bytes);

// The whole picture; throws ImageError, also when it breaks a limit above.
Picture decodeJpeg(std::string_view bytes);

}  // namespace zemora
