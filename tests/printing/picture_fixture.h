// Small pictures made in the test: PNG through libpng's simplified API and
// JPEG through TurboJPEG.
#pragma once

#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zemora::test {

using Rgba = std::array<uint8_t, 4>;
using Paint = std::function<Rgba(int x, int y)>;

inline std::vector<uint8_t> paintPixels(int w, int h, const Paint& paint) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgba c = paint(x, y);
      std::copy(c.begin(), c.end(), px.begin() + (static_cast<size_t>(y) * w + x) * 4);
    }
  return px;
}

inline std::string makePng(int w, int h, const Paint& paint) {
  std::vector<uint8_t> px = paintPixels(w, h, paint);
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr))
    throw std::runtime_error(img.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0, nullptr))
    throw std::runtime_error(img.message);
  out.resize(size);
  return out;
}

inline std::string makeJpeg(int w, int h, const Paint& paint) {
  std::vector<uint8_t> px = paintPixels(w, h, paint);
  tjhandle tj = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  int rc = tjCompress2(tj, px.data(), w, 0, h, TJPF_RGBA, &buf, &size, TJSAMP_444, 95, 0);
  std::string out = rc == 0 ? std::string(reinterpret_cast<char*>(buf), size) : std::string();
  tjFree(buf);
  tjDestroy(tj);
  if (rc != 0) throw std::runtime_error("jpeg fixture");
  return out;
}

// The same PNG with its pixel data spoiled: the header still reads, the
// picture no longer decodes.
inline std::string spoilPixels(std::string png) {
  size_t idat = png.find("IDAT");
  if (idat == std::string::npos) throw std::runtime_error("no IDAT");
  for (size_t i = idat + 4; i < idat + 12 && i < png.size(); ++i) png[i] = '\xAA';
  return png;
}

// The same PNG with a header that claims another size (its checksum made
// right), while the pixel data stays that of the small picture: a picture
// that costs nothing to store and a great deal to decode.
inline std::string claimSize(std::string png, uint32_t w, uint32_t h) {
  size_t ihdr = png.find("IHDR");
  if (ihdr == std::string::npos || ihdr + 17 + 4 > png.size()) throw std::runtime_error("no IHDR");
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put(ihdr + 4, w);
  put(ihdr + 8, h);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + ihdr), 17);
  put(ihdr + 17, static_cast<uint32_t>(crc));
  return png;
}

inline Rgba solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return {r, g, b, a};
}

}  // namespace zemora::test
