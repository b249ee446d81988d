// JPEG pictures as shops get them (progressive, grey, CMYK from a print
// shop) and as an attacker would make them: what one picture may cost to
// decode stays within a bound whatever its file says.
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <thread>
#include <vector>

#include "jpeg_fixture.h"
#include "printing/image_codec.h"
#include "printing/jpeg_decode.h"
#include "support/memory_use.h"
#include "support/server.h"

namespace zemora::test {
namespace {

// The pixel at (x, y) as red, green, blue.
std::array<int, 3> rgbAt(const Picture& p, int x, int y) {
  const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
  return {px[0], px[1], px[2]};
}

void expectNear(std::array<int, 3> got, std::array<int, 3> want, const std::string& what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 8) << what << " channel " << c;
}

// Inverted CMYK, as Adobe's marker says: 255 is no ink.
uint8_t noInk(int) {
  return 255;
}

TEST(JpegDecode, ReadsEveryKindAShopMightUpload) {
  struct Case {
    const char* name;
    JpegSpec spec;
    std::function<uint8_t(int, int, int)> sample;
    std::array<int, 3> left, right;  // the colours of the two halves
  } cases[] = {
      {"baseline RGB",
       {64, 32, JCS_RGB, JCS_YCbCr, false},
       [](int x, int, int c) -> uint8_t { return x < 32 ? (c == 0 ? 200 : 20) : (c == 2 ? 220 : 30); },
       {200, 20, 20},
       {30, 30, 220}},
      {"progressive RGB",
       {64, 32, JCS_RGB, JCS_YCbCr, true},
       [](int x, int, int c) -> uint8_t { return x < 32 ? (c == 1 ? 180 : 10) : 240; },
       {10, 180, 10},
       {240, 240, 240}},
      {"grey",
       {64, 32, JCS_GRAYSCALE, JCS_GRAYSCALE, false},
       [](int x, int, int) -> uint8_t { return x < 32 ? 40 : 210; },
       {40, 40, 40},
       {210, 210, 210}},
      // A print shop's logo: red ink on paper, then black ink.
      {"CMYK",
       {64, 32, JCS_CMYK, JCS_CMYK, false},
       [](int x, int, int c) -> uint8_t {
         if (x < 32) return c == 1 || c == 2 ? 0 : 255;  // magenta and yellow: red
         return c == 3 ? 0 : 255;                         // black
       },
       {255, 0, 0},
       {0, 0, 0}},
      {"YCCK",
       {64, 32, JCS_CMYK, JCS_YCCK, false},
       [](int x, int, int c) -> uint8_t {
         if (x < 32) return noInk(c);     // paper
         return c == 0 ? 0 : 255;         // cyan
       },
       {255, 255, 255},
       {0, 255, 255}},
      {"progressive CMYK",
       {64, 32, JCS_CMYK, JCS_CMYK, true},
       [](int x, int, int c) -> uint8_t { return x < 32 ? noInk(c) : (c == 2 ? 0 : 255); },
       {255, 255, 255},
       {255, 255, 0}},
  };
  for (const auto& c : cases) {
    std::string file = makeJpegFile(c.spec, c.sample);
    std::optional<ImageSize> size = readImageSize(file);
    ASSERT_TRUE(size) << c.name;
    EXPECT_EQ(size->width, 64) << c.name;
    EXPECT_EQ(size->height, 32) << c.name;
    Picture p;
    try {
      p = decodeImage(file);
    } catch (const ImageError& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
      continue;
    }
    ASSERT_EQ(p.width, 64) << c.name;
    ASSERT_EQ(p.height, 32) << c.name;
    expectNear(rgbAt(p, 8, 16), c.left, std::string(c.name) + " left");
    expectNear(rgbAt(p, 56, 16), c.right, std::string(c.name) + " right");
    EXPECT_EQ(p.rgba[3], 255) << c.name;
  }
}

std::string progressiveFile(int w, int h) {
  return makeJpegFile({w, h, JCS_RGB, JCS_YCbCr, true},
                      [](int x, int y, int c) { return static_cast<uint8_t>((x * 7 + y * 3 + c * 50) % 256); });
}

std::string manyScans(J_COLOR_SPACE space) {
  JpegSpec spec{256, 256, space, space == JCS_RGB ? JCS_YCbCr : space};
  spec.scanPerCoefficient = true;
  return makeJpegFile(spec, [](int x, int y, int c) { return static_cast<uint8_t>(x + y + c); });
}

// What the decoder may be made to spend: each hostile file is refused, and
// the memory the process took meanwhile stays far below what the file asks.
TEST(JpegDecode, HostileFilesAreRefusedWithinTheirLimits) {
  std::string progressive = progressiveFile(256, 256);
  std::string baseline = makeJpegFile({256, 256}, [](int x, int, int) { return uint8_t(x); });
  ASSERT_GT(scanStarts(progressive).size(), 1u);
  std::string many = manyScans(JCS_RGB);
  ASSERT_EQ(scanStarts(many).size(), 190u);
  struct Case {
    const char* name;
    std::string file;
    const char* reason;
  } cases[] = {
      {"190 scans, each valid", many, "too many scans"},
      {"its last scan repeated 3,000 times", repeatLastScan(progressive, 3000), "progression"},
      {"a header of 6000 x 6000 on a cut-short progressive file",
       withFrameSize(progressive, 6000, 6000).substr(0, 2000), "too much memory"},
      {"a baseline file cut short", baseline.substr(0, baseline.size() / 2), "ends early"},
      {"a progressive file cut short", progressive.substr(0, progressive.size() * 2 / 3),
       "ends early"},
  };
  for (const auto& c : cases) {
    resetPeakResident();
    size_t before = residentNow();
    std::string error;
    try {
      decodeImage(c.file);
    } catch (const ImageError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    if (plainAllocator()) {
      EXPECT_LT(peakResident() - before, size_t{32} << 20) << c.name;
    }
  }
  // Within the limits a progressive picture is taken: 64 scans of grey.
  EXPECT_EQ(decodeImage(manyScans(JCS_GRAYSCALE)).width, 256);
  if (!plainAllocator()) GTEST_SKIP() << "memory not checked: the sanitizers keep freed memory";
}

// Large pictures are decoded one at a time, so that uploads arriving
// together cannot add up their decoding memory.
TEST(JpegDecode, LargePicturesAreDecodedOneAtATime) {
  const int side = 3000;  // 36 MB of pixels once decoded
  std::string file = makeJpegFile({side, side}, [](int, int, int) { return uint8_t(128); });
  const size_t onePicture = size_t{side} * side * 4;
  resetPeakResident();
  size_t before = residentNow();
  std::vector<std::future<int>> decodes;
  for (int i = 0; i < 6; ++i)
    decodes.push_back(std::async(std::launch::async, [&] { return decodeImage(file).width; }));
  for (auto& d : decodes) {
    ASSERT_EQ(d.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_EQ(d.get(), side);
  }
  if (!plainAllocator()) GTEST_SKIP() << "the sanitizers' allocator keeps freed memory aside";
  // One being decoded, and one that its caller has not let go of yet.
  EXPECT_LT(peakResident() - before, onePicture * 3);
}

TEST(JpegDecode, ACmykLogoIsTakenByTheUpload) {
  TestServer server;
  Client admin = signedIn(server, "kofi", "admin");
  std::string file = makeJpegFile({40, 20, JCS_CMYK, JCS_YCCK},
                                  [](int, int, int c) -> uint8_t { return c == 1 || c == 2 ? 0 : 255; });
  Resp r = admin.raw("POST", "/api/logo", file, {{"X-Zemora", "1"}, {"Content-Type", "image/jpeg"}});
  ASSERT_EQ(r.status, 200) << r.text;
  EXPECT_EQ(r.body["width"], 40);
  EXPECT_EQ(r.body["height"], 20);
  Picture stored = decodeImage(Client(server.port()).get("/api/logo").text);
  expectNear(rgbAt(stored, 20, 10), {255, 0, 0}, "stored logo");
}

}  // namespace
}  // namespace zemora::test
