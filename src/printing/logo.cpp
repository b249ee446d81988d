/*
 * Turns picture files into the two forms a logo takes: a small opaque PNG for storage, and printer
 * raster commands. Both paths run logoCostProblem on the raw bytes before decoding, then shrink
 * the pixels with fitWithin and scaleOnWhite. processLogo encodes that result again and reports
 * refusals as ApiError for the admin. logoRaster goes on to grey values, dithering and packed
 * bits, and reports a refusal as ImageError.
 */
#include "printing/logo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "util/error.h"
#include "util/text.h"

namespace zemora {
namespace {

constexpr int kLargest = 6000;      // pixels on a side, checked before decoding
constexpr int kSmallest = 16;       // pixels on a side
constexpr int kStoredSide = 512;    // longest side kept
constexpr int kRasterHeight = 160;  // dots
constexpr int kBandRows = 128;

const char* const kUnreadable = "That picture could not be read. Use a PNG or JPG file.";

// The size scaled down to fit within maxW x maxH, keeping the shape.
ImageSize fitWithin(int w, int h, int maxW, int maxH) {
  // Never enlarges. 1000 x 250 into 512 x 512 scales by 0.512 to 512 x 128.
  if (w <= maxW && h <= maxH) return {w, h};
  double scale = std::min(static_cast<double>(maxW) / w, static_cast<double>(maxH) / h);
  // A very thin picture may round down to nothing: 512 x 1 into 224 x 160 gives a height of 0,
  // raised to 1 here.
  int nw = std::max(1, static_cast<int>(w * scale + 0.5));
  int nh = std::max(1, static_cast<int>(h * scale + 0.5));
  return {nw, nh};
}

}  // namespace

std::string logoCostProblem(std::string_view picture) {
  // The file length is tested first because it needs no parsing. The limits themselves are
  // allowed: a side of exactly 6000 passes.
  if (picture.size() > kLogoFileLimit)
    return "That picture is too big. Use a file smaller than 8 MB.";
  std::optional<ImageSize> size = readImageSize(picture);
  if (!size) return kUnreadable;
  if (size->width > kLargest || size->height > kLargest)
    return strf(
        "That picture is too large. Use a copy of the logo smaller than %d pixels on each "
        "side.",
        kLargest);
  return "";
}

NormalLogo processLogo(std::string_view upload) {
  // An empty answer also means the header was readable, which the uses of `size->` below rely on.
  if (std::string problem = logoCostProblem(upload); !problem.empty()) throw ApiError(400, problem);
  // Only an upload must be this big: a long, thin logo is stored thinner.
  std::optional<ImageSize> size = readImageSize(upload);
  if (size->width < kSmallest || size->height < kSmallest)
    throw ApiError(400, "That picture is too small. Use one at least 100 pixels wide.");
  Picture pic;
  try {
    pic = decodeImage(upload);
  } catch (const ImageError&) {
    // Reached when the header is fine but the pixel data is not.
    throw ApiError(400, kUnreadable);
  }
  ImageSize to = fitWithin(pic.width, pic.height, kStoredSide, kStoredSide);
  Picture flat = scaleOnWhite(pic, to.width, to.height);
  return {encodePng(flat), flat.width, flat.height};
}

Picture scaleOnWhite(const Picture& src, int width, int height) {
  Picture dst;
  dst.width = width;
  dst.height = height;
  dst.rgba.resize(static_cast<size_t>(width) * height * 4);
  const int64_t w = src.width, h = src.height;
  for (int64_t i = 0; i < height; ++i) {
    int64_t y0 = i * h / height;
    // At least one source row per target row, also when enlarging, so `n` is never 0. Columns work
    // the same way: 10 columns into 4 give the ranges 0-1, 2-4, 5-6 and 7-9, without gaps or
    // overlap.
    int64_t y1 = std::max((i + 1) * h / height, y0 + 1);
    for (int64_t j = 0; j < width; ++j) {
      int64_t x0 = j * w / width;
      int64_t x1 = std::max((j + 1) * w / width, x0 + 1);
      uint64_t sum[3] = {0, 0, 0};
      uint64_t n = 0;
      for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = x0; x < x1; ++x) {
          const uint8_t* p = &src.rgba[(static_cast<size_t>(y) * w + x) * 4];
          uint32_t a = p[3];
          // Alpha times 257, which stretches 0-255 to 0-65535.
          uint32_t a16 = a | a << 8;
          for (int c = 0; c < 3; ++c) {
            // 16-bit premultiplied, then laid over white.
            uint32_t v =
                (static_cast<uint32_t>(p[c]) | static_cast<uint32_t>(p[c]) << 8) * a / 0xff;
            // Adds the white that shows through. Alpha 0 gives 65535, plain white; black at alpha
            // 128 gives 65535 - 32896 = 32639, stored as 127. `v` never exceeds a16, so a sample
            // stays within 16 bits.
            sum[c] += v + 65535 - a16;
          }
          ++n;
        }
      }
      uint8_t* d = &dst.rgba[(static_cast<size_t>(i) * width + j) * 4];
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((sum[c] / n) >> 8);
      d[3] = 255;
    }
  }
  return dst;
}

std::string logoRaster(std::string_view png, int dots) {
  // The stored picture may come from a restored file: it gets the upload's
  // limits before any decoding.
  if (std::string problem = logoCostProblem(png); !problem.empty())
    throw ImageError("stored logo refused: " + problem);
  Picture pic = decodeImage(png);
  // 60 % of the paper, rounded down to whole bytes of 8 dots: 384 dots give 224, 576 give 344.
  int maxW = dots * 6 / 10 / 8 * 8;
  ImageSize to = fitWithin(pic.width, pic.height, maxW, kRasterHeight);
  Picture img = scaleOnWhite(pic, to.width, to.height);
  const int w = img.width, h = img.height;

  float gamma[256];
  // The exponent darkens the middle tones and keeps both ends: 128 becomes about 74, while 0 and
  // 255 stay.
  for (int i = 0; i < 256; ++i) gamma[i] = static_cast<float>(std::pow(i / 255.0, 1.8) * 255.0);
  std::vector<float> grey(static_cast<size_t>(w) * h);
  for (size_t k = 0; k < grey.size(); ++k) {
    const uint8_t* p = &img.rgba[k * 4];
    // The weights add up to 1000, so the index stays within 0-255.
    grey[k] = gamma[(299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000];
  }

  // Rounded up: a width of 100 takes 13 bytes, and the 4 spare bits stay 0, which is white.
  const int rowBytes = (w + 7) / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * h, 0);
  // Shares that fall outside the picture are dropped. The others go only to pixels not yet
  // visited, so a pixel's value is final when its turn comes.
  auto spread = [&](int x, int y, float amount) {
    if (x >= 0 && x < w && y < h) grey[static_cast<size_t>(y) * w + x] += amount;
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float old = grey[static_cast<size_t>(y) * w + x];
      float now = old < 128 ? 0.0f : 255.0f;
      // A set bit prints a black dot, leftmost dot in the highest bit: x = 10 is 0x20 in byte 1.
      if (now == 0.0f) bits[static_cast<size_t>(y) * rowBytes + x / 8] |= 0x80 >> (x % 8);
      // A grey of 100 prints black and leaves 100 to hand on: 43.75 to the right, then 18.75,
      // 31.25 and 6.25 to the row below.
      float err = old - now;
      spread(x + 1, y, err * 7 / 16);
      spread(x - 1, y + 1, err * 3 / 16);
      spread(x, y + 1, err * 5 / 16);
      spread(x + 1, y + 1, err * 1 / 16);
    }
  }

  std::string out;
  // Each band is a complete command with its own header, sizes low byte first. A height of 160
  // gives bands of 128 and 32 rows.
  for (int top = 0; top < h; top += kBandRows) {
    int rows = std::min(kBandRows, h - top);
    const char head[8] = {'\x1d',
                          'v',
                          '0',
                          '\0',
                          static_cast<char>(rowBytes & 0xff),
                          static_cast<char>(rowBytes >> 8),
                          static_cast<char>(rows & 0xff),
                          static_cast<char>(rows >> 8)};
    out.append(head, 8);
    out.append(reinterpret_cast<const char*>(&bits[static_cast<size_t>(top) * rowBytes]),
               static_cast<size_t>(rows) * rowBytes);
  }
  return out;
}

}  // namespace zemora
