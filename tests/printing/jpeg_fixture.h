// JPEG files made in the test through libjpeg's compressor, for the kinds
// TurboJPEG does not write: progressive, CMYK and YCCK; and files reworked
// byte by byte into what a hostile upload would be.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace zemora::test {

struct JpegSpec {
  int width = 32, height = 32;
  J_COLOR_SPACE input = JCS_RGB;  // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  J_COLOR_SPACE stored = JCS_YCbCr;
  bool progressive = false;
  // Progressive with a scan of its own for every coefficient of every
  // component: a valid file of 1 + 63 scans per component.
  bool scanPerCoefficient = false;
  int quality = 95;
};

// `sample(x, y, c)` gives component c of the pixel at (x, y).
inline std::string makeJpegFile(const JpegSpec& spec,
                                const std::function<uint8_t(int, int, int)>& sample) {
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  err.error_exit = [](j_common_ptr c) {
    char text[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, text);
    throw std::runtime_error(text);
  };
  jpeg_create_compress(&info);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buf, &size);
  info.image_width = static_cast<JDIMENSION>(spec.width);
  info.image_height = static_cast<JDIMENSION>(spec.height);
  info.in_color_space = spec.input;
  info.input_components =
      spec.input == JCS_GRAYSCALE ? 1 : (spec.input == JCS_CMYK ? 4 : 3);
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, spec.stored);  // CMYK and YCCK get Adobe's marker
  jpeg_set_quality(&info, spec.quality, TRUE);
  if (spec.progressive) jpeg_simple_progression(&info);
  std::vector<jpeg_scan_info> script;
  if (spec.scanPerCoefficient) {
    jpeg_scan_info dc{};
    dc.comps_in_scan = info.num_components;
    for (int c = 0; c < info.num_components; ++c) dc.component_index[c] = c;
    script.push_back(dc);
    for (int c = 0; c < info.num_components; ++c)
      for (int k = 1; k < DCTSIZE2; ++k) {
        jpeg_scan_info ac{};
        ac.comps_in_scan = 1;
        ac.component_index[0] = c;
        ac.Ss = ac.Se = k;
        script.push_back(ac);
      }
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(spec.width) * info.input_components);
  while (info.next_scanline < info.image_height) {
    int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < spec.width; ++x)
      for (int c = 0; c < info.input_components; ++c)
        row[static_cast<size_t>(x) * info.input_components + c] = sample(x, y, c);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buf), size);
  free(buf);
  return out;
}

// Where each scan starts (its SOS marker) in a JPEG file.
inline std::vector<size_t> scanStarts(const std::string& jpeg) {
  std::vector<size_t> out;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == '\xff' && jpeg[i + 1] == '\xda') out.push_back(i);
  return out;
}

// The file with its last scan repeated `times` more times.
inline std::string repeatLastScan(const std::string& jpeg, size_t times) {
  size_t last = scanStarts(jpeg).back();
  size_t end = jpeg.rfind("\xff\xd9");
  std::string scan = jpeg.substr(last, end - last);
  std::string out = jpeg.substr(0, end);
  out.reserve(out.size() + scan.size() * times + 2);
  for (size_t i = 0; i < times; ++i) out += scan;
  return out + "\xff\xd9";
}

// The file with the size in its frame header (SOF0 or SOF2) changed.
inline std::string withFrameSize(std::string jpeg, int width, int height) {
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] != '\xff' || (jpeg[i + 1] != '\xc0' && jpeg[i + 1] != '\xc2')) continue;
    // FF Cx, length (2), precision (1), height (2), width (2)
    jpeg[i + 5] = static_cast<char>(height >> 8);
    jpeg[i + 6] = static_cast<char>(height & 0xff);
    jpeg[i + 7] = static_cast<char>(width >> 8);
    jpeg[i + 8] = static_cast<char>(width & 0xff);
    return jpeg;
  }
  throw std::runtime_error("no frame header");
}

}  // namespace zemora::test
