// The shop logo as pictures: normalising an upload, and the 1-bit raster the
// thermal printer prints.
#pragma once

#include <string>
#include <string_view>

#include "printing/image_codec.h"

namespace zemora {

struct NormalLogo {
  std::string png;
  int width = 0, height = 0;
};

// The largest picture file taken, uploaded or stored.
inline constexpr size_t kLogoFileLimit = 8 * 1024 * 1024;

// Why a picture may not be decoded as a logo, from its length and header
// alone (too big a file, an unreadable header, too large a side), as the
// admin's message; "" when it may.
std::string logoCostProblem(std::string_view picture);

// Checks and normalises an uploaded PNG or JPEG: at most 512 pixels on a
// side, flattened onto white, as PNG. Refusals are ApiError 400 with the
// message for the admin; the size checks come before any decoding.
NormalLogo processLogo(std::string_view upload);

// `src` drawn into a width x height picture by box averaging, laid over
// white; the result is opaque.
Picture scaleOnWhite(const Picture& src, int width, int height);

// The stored PNG as ESC/POS raster commands (GS v 0, bands of at most 128
// rows) for paper `dots` wide: at most 60 % of the width, 160 dots high,
// gamma corrected and dithered (Floyd-Steinberg). Throws on a bad PNG, or
// one the upload's size limits would refuse, before decoding it.
std::string logoRaster(std::string_view png, int dots);

// Paper width in dots for a receipt width in characters: 58 mm or 80 mm.
inline int paperDots(int receiptWidth) {
  return receiptWidth < 42 ? 384 : 576;
}

}  // namespace zemora
