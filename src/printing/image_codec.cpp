/*
 * Recognises a picture by its leading bytes and hands it to libpng or to the JPEG decoder, both
 * giving RGBA pixels. Reading the size touches the header only, and decodeImage uses that size to
 * decide whether the decode must wait for its turn. Encoding goes the other way, from RGBA to an
 * RGB PNG in memory.
 */
#include "printing/image_codec.h"

#include <png.h>

#include <mutex>

#include "printing/jpeg_decode.h"

namespace zemora {
namespace {

// 1024 x 1024 itself still decodes without the lock; one more pixel needs it.
constexpr int64_t kAloneAbovePixels = 1024 * 1024;

bool isPng(std::string_view b) {
  return b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n";
}
bool isJpeg(std::string_view b) {
  return b.size() >= 3 && b.substr(0, 3) == "\xff\xd8\xff";
}

std::optional<ImageSize> pngSize(std::string_view b) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, b.data(), b.size())) return std::nullopt;
  ImageSize s{static_cast<int>(img.width), static_cast<int>(img.height)};
  // No finish_read follows here, so the state that begin_read allocated has to be released by
  // hand.
  png_image_free(&img);
  return s;
}

Picture decodePng(std::string_view b) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, b.data(), b.size()))
    throw ImageError(std::string("png: ") + img.message);
  // Must be set before PNG_IMAGE_SIZE, which computes the buffer from it: 100 x 50 pixels at four
  // bytes each need 20000.
  img.format = PNG_FORMAT_RGBA;
  Picture p;
  p.width = static_cast<int>(img.width);
  p.height = static_cast<int>(img.height);
  p.rgba.resize(PNG_IMAGE_SIZE(img));
  // finish_read releases the decoder whatever its outcome.
  if (!png_image_finish_read(&img, nullptr, p.rgba.data(), 0, nullptr))
    throw ImageError(std::string("png: ") + img.message);
  return p;
}

}  // namespace

std::optional<ImageSize> readImageSize(std::string_view bytes) {
  if (isPng(bytes)) return pngSize(bytes);
  if (isJpeg(bytes)) return jpegSize(bytes);
  return std::nullopt;
}

Picture decodeImage(std::string_view bytes) {
  // A large picture may take a hundred megabytes while it is decoded: one
  // at a time, however many uploads arrive together. Small ones (the stored
  // logo that receipts print) never wait behind them.
  static std::mutex largeOnes;
  std::unique_lock lock(largeOnes, std::defer_lock);
  std::optional<ImageSize> size = readImageSize(bytes);
  // An unreadable size counts as large. The product is taken in 64 bits so that two big sides
  // cannot overflow an int. Once taken, the lock is held until the decoded picture is returned or
  // an error is thrown.
  if (!size || static_cast<int64_t>(size->width) * size->height > kAloneAbovePixels) lock.lock();
  if (isPng(bytes)) return decodePng(bytes);
  if (isJpeg(bytes)) return decodeJpeg(bytes);
  throw ImageError("not a PNG or JPEG file");
}

// `pic.rgba` must hold width x height x 4 bytes; the loop reads it without a check.
std::string encodePng(const Picture& pic) {
  std::vector<uint8_t> rgb(static_cast<size_t>(pic.width) * pic.height * 3);
  for (size_t i = 0, n = rgb.size() / 3; i < n; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = pic.rgba[i * 4 + c];

  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(pic.width);
  img.height = static_cast<png_uint_32>(pic.height);
  img.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call writes the file and
  // sets `size` to the bytes written.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr))
    throw ImageError(std::string("png: ") + img.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, rgb.data(), 0, nullptr))
    throw ImageError(std::string("png: ") + img.message);
  out.resize(size);
  return out;
}

}  // namespace zemora
