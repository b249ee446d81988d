#include "printing/jpeg_decode.h"

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>  // after jpeglib.h, which it needs

namespace zemora {
namespace {

// What libjpeg's memory manager may take for its whole-picture buffers: a
// second guard behind the coefficient count checked from the header.
constexpr long kMaxDecoderMemory = static_cast<long>(kMaxJpegCoefficientBytes) + (16L << 20);

// One decode's libjpeg state. libjpeg reports a fatal error by calling
// back; the callback jumps back to decodeInto, so nothing between the two
// may own memory that a destructor would have to free.
struct Decoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr err{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = "";

  Decoder() {
    info.err = jpeg_std_error(&err);
    err.error_exit = &onError;
    err.emit_message = &onMessage;
    err.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    progress.progress_monitor = &onProgress;
    info.progress = &progress;
  }
  ~Decoder() { jpeg_destroy_decompress(&info); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  static Decoder& of(j_common_ptr c) {
    // `info` is the first member: its address is the decoder's.
    return *reinterpret_cast<Decoder*>(c);
  }
  [[noreturn]] static void fail(j_common_ptr c, const char* text) {
    Decoder& d = of(c);
    std::snprintf(d.message, sizeof d.message, "%s", text);
    std::longjmp(d.jump, 1);
  }
  [[noreturn]] static void onError(j_common_ptr c) {
    Decoder& d = of(c);
    (*c->err->format_message)(c, d.message);
    std::longjmp(d.jump, 1);
  }
  // A warning means damaged data that libjpeg would patch over (a file cut
  // short comes out grey at the bottom): such a picture is refused.
  static void onMessage(j_common_ptr c, int level) {
    if (level >= 0) return;  // trace messages
    if (c->err->msg_code == JWRN_JPEG_EOF) fail(c, "the file ends early");
    onError(c);
  }
  static void onProgress(j_common_ptr c) {
    if (!c->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxJpegScans)
      fail(c, "the picture has too many scans");
  }
};

// The memory a multi-scan picture's coefficients need, as libjpeg lays
// them out: whole blocks, rounded up to the component's sampling.
size_t coefficientBytes(const jpeg_decompress_struct& info) {
  size_t total = 0;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& c = info.comp_info[i];
    size_t w = (c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
    size_t h = (c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
    total += w * h * DCTSIZE2 * sizeof(JCOEF);
  }
  return total;
}

// Adobe's CMYK (and YCCK once libjpeg has turned it into CMYK) is stored
// inverted: 255 means no ink. Turns a row of CMYK in place into RGBA.
void cmykToRgba(uint8_t* row, size_t pixels, bool inverted) {
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* p = row + i * 4;
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    p[0] = static_cast<uint8_t>(c * k / 255);
    p[1] = static_cast<uint8_t>(m * k / 255);
    p[2] = static_cast<uint8_t>(y * k / 255);
    p[3] = 255;
  }
}

enum class Want { Size, Picture };

// Every libjpeg call of one decode. False (with d.message) on failure.
bool decodeInto(Decoder& d, std::string_view bytes, Want want, Picture& out) {
  if (setjmp(d.jump)) return false;
  jpeg_decompress_struct& info = d.info;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  out.width = static_cast<int>(info.image_width);
  out.height = static_cast<int>(info.image_height);
  if (want == Want::Size) return true;

  if (jpeg_has_multiple_scans(&info) && coefficientBytes(info) > kMaxJpegCoefficientBytes)
    Decoder::fail(reinterpret_cast<j_common_ptr>(&info), "the picture needs too much memory");
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // A progressive picture is read whole here, scan by scan.
  jpeg_start_decompress(&info);
  size_t stride = static_cast<size_t>(info.output_width) * 4;
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgba.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    uint8_t* row = out.rgba.data() + stride * info.output_scanline;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
    if (cmyk) cmykToRgba(row, info.output_width, info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

std::optional<ImageSize> jpegSize(std::string_view bytes) {
  Decoder d;
  Picture header;
  if (!decodeInto(d, bytes, Want::Size, header)) return std::nullopt;
  return ImageSize{header.width, header.height};
}

Picture decodeJpeg(std::string_view bytes) {
  Decoder d;
  Picture pic;
  if (!decodeInto(d, bytes, Want::Picture, pic)) throw ImageError(std::string("jpeg: ") + d.message);
  return pic;
}

}  // namespace zemora
