// PNG and JPEG pictures in and PNG out, through libpng's simplified API and
// libjpeg.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zemora {

// 8-bit red, green, blue and alpha per pixel (not premultiplied), rows from
// the top.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct ImageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ImageSize {
  int width = 0, height = 0;
};

// The size from the header of a PNG or JPEG file, without decoding the
// pixels; nullopt when the bytes are neither or the header is unreadable.
std::optional<ImageSize> readImageSize(std::string_view bytes);

// Decodes a whole PNG or JPEG file; throws ImageError.
Picture decodeImage(std::string_view bytes);

// Encodes an opaque picture as an RGB PNG (alpha is dropped); throws
// ImageError.
std::string encodePng(const Picture& pic);

}  // namespace zemora
