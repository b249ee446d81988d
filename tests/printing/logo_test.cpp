/*
 * Follows a shop logo from upload to paper. processLogo judges the uploaded bytes and returns an
 * opaque PNG with its long side held to 512 pixels, scaleOnWhite is tested on bare pixels, and
 * logoRaster turns a stored PNG into the printer's raster commands for a paper width in dots. The
 * pictures are painted in memory, so the expected pixels and bytes can be worked out by hand. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "picture_fixture.h"
#include "printing/image_codec.h"
#include "printing/logo.h"
#include "util/error.h"

namespace zemora {
namespace {

using test::makeJpeg;
using test::makePng;
using test::solid;
using test::spoilPixels;

Picture decoded(const std::string& bytes) {
  return decodeImage(bytes);
}

// Turns the outcome into text, so that one table can hold both refused and accepted pictures. An
// exception of another type is not caught here and fails the test.
std::string refusal(const std::string& bytes) {
  try {
    processLogo(bytes);
  } catch (const ApiError& e) {
    EXPECT_EQ(e.status, 400);
    return e.msg;
  }
  return "accepted";
}

// These texts are compared whole, so a change of wording has to be made here too. kTooLarge also
// serves the stored-logo test further down.
const char* const kTooLarge =
    "That picture is too large. Use a copy of the logo smaller than 6000 pixels on each side.";
const char* const kTooSmall = "That picture is too small. Use one at least 100 pixels wide.";
const char* const kUnreadable = "That picture could not be read. Use a PNG or JPG file.";

// The cases sit on both sides of the limits: 15 is refused and 16 taken, 6000 is taken and 6001
// refused. 6001x10 breaks both limits and must be answered as too large.
TEST(ProcessLogo, ChecksTheSizeBeforeDecoding) {
  auto black = [](int, int) { return solid(0, 0, 0); };
  struct Case {
    std::string name, bytes, want;
  } cases[] = {
      {"15x400", makePng(15, 400, black), kTooSmall},
      {"400x15", makePng(400, 15, black), kTooSmall},
      {"6001x10", makePng(6001, 10, black), kTooLarge},
      // The size check comes first: a picture that would not even decode.
      {"6001x10 spoilt", spoilPixels(makePng(6001, 10, black)), kTooLarge},
      {"10x6001 spoilt", spoilPixels(makePng(10, 6001, black)), kTooLarge},
      {"16x16 spoilt", spoilPixels(makePng(16, 16, black)), kUnreadable},
      {"text", "GIF89a not a picture we take", kUnreadable},
      {"empty", "", kUnreadable},
      {"png signature only", std::string("\x89PNG\r\n\x1a\n", 8), kUnreadable},
      {"16x16", makePng(16, 16, black), "accepted"},
      {"6000x16", makePng(6000, 16, black), "accepted"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.bytes), c.want) << c.name;
}

// The long side comes down to 512 and the other side follows in proportion, rounded: 1000 x 512 /
// 3000 = 170.67 gives 171, and 16 x 512 / 6000 = 1.37 gives 1. Pictures already within 512 keep
// their size.
TEST(ProcessLogo, KeepsSmallPicturesAndShrinksLargeOnes) {
  auto red = [](int, int) { return solid(200, 10, 10); };
  struct Case {
    int w, h, wantW, wantH;
  } cases[] = {{16, 16, 16, 16},
               {512, 100, 512, 100},
               {2000, 1000, 512, 256},
               {1000, 3000, 171, 512},
               {6000, 16, 512, 1}};
  for (const auto& c : cases) {
    NormalLogo logo = processLogo(makePng(c.w, c.h, red));
    EXPECT_EQ(logo.width, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(logo.height, c.wantH) << c.w << "x" << c.h;
    Picture back = decoded(logo.png);
    EXPECT_EQ(back.width, c.wantW);
    EXPECT_EQ(back.height, c.wantH);
    // PNG is lossless and averaging equal pixels changes nothing, so the colour must come back
    // exactly.
    EXPECT_EQ(back.rgba[0], 200);
    EXPECT_EQ(back.rgba[3], 255);
  }
}

TEST(ProcessLogo, TakesJpeg) {
  NormalLogo logo = processLogo(makeJpeg(40, 20, [](int, int) { return solid(0, 0, 255); }));
  EXPECT_EQ(logo.width, 40);
  EXPECT_EQ(logo.height, 20);
  Picture back = decoded(logo.png);
  // JPEG is lossy, so the blue is checked within a margin instead of exactly.
  EXPECT_LT(back.rgba[0], 10);
  EXPECT_GT(back.rgba[2], 245);
}

TEST(ProcessLogo, TransparentPixelsBecomeWhite) {
  // Left half transparent (black underneath), right half half-transparent black.
  std::string png =
      makePng(16, 16, [](int x, int) { return x < 8 ? solid(0, 0, 0, 0) : solid(0, 0, 0, 128); });
  NormalLogo logo = processLogo(png);
  Picture back = decoded(logo.png);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(back.rgba[c], 255) << c;
  // A 16-pixel picture is not resized, so byte 8 * 4 is still the first pixel of the right half.
  // Black at alpha 128 leaves 65535 - 32896 = 32639 of white, and 32639 >> 8 is 127.
  const uint8_t* right = &back.rgba[8 * 4];
  // (65535 - 128 * 257) >> 8
  EXPECT_EQ(right[0], 127);
  EXPECT_EQ(right[3], 255);
}

TEST(ScaleOnWhite, AveragesBoxes) {
  Picture src;
  src.width = 4;
  src.height = 2;
  // Columns: black, white, red, half-transparent green.
  const std::vector<uint8_t> row = {0,   0, 0, 255, 255, 255, 255, 255,
                                    255, 0, 0, 255, 0,   255, 0,   128};
  // Both rows are equal, so averaging vertically changes nothing and the sums below need only
  // pairs of columns.
  for (int y = 0; y < 2; ++y) src.rgba.insert(src.rgba.end(), row.begin(), row.end());

  Picture half = scaleOnWhite(src, 2, 1);
  // black + white: 65535 / 2 >> 8 = 127
  EXPECT_EQ(std::vector<uint8_t>(half.rgba.begin(), half.rgba.begin() + 4),
            (std::vector<uint8_t>{127, 127, 127, 255}));
  // Red and green at alpha 128 (premultiplied 32896 of 65535) over white:
  // R: (65535 + (65535 - 32896)) / 2 >> 8; G: (0 + 32896 + 65535 - 32896) / 2 >> 8.
  EXPECT_EQ(half.rgba[4], 191);
  EXPECT_EQ(half.rgba[5], 127);
  EXPECT_EQ(half.rgba[6], 63);  // (0 + 32639) / 2 >> 8
  EXPECT_EQ(half.rgba[7], 255);

  Picture big = scaleOnWhite(src, 8, 4);  // enlarging repeats pixels
  EXPECT_EQ(big.rgba[0], 0);
  EXPECT_EQ(big.rgba[2 * 4], 255);
  // Row 3, column 5 of the 8 x 4 picture comes from row 1, column 2 of the source, which is red.
  EXPECT_EQ(big.rgba[(3 * 8 + 5) * 4], 255);  // red
  EXPECT_EQ(big.rgba[(3 * 8 + 5) * 4 + 1], 0);
}

// The eight bytes before each band of dots. Width counts bytes of eight dots, height counts rows,
// both low byte first: header(40, 128) ends in 40, 0, 128, 0. Building from a list of characters
// keeps the zero bytes, where a plain literal would stop at the first.
std::string header(int rowBytes, int rows) {
  return std::string{'\x1d',
                     'v',
                     '0',
                     '\0',
                     static_cast<char>(rowBytes & 0xff),
                     static_cast<char>(rowBytes >> 8),
                     static_cast<char>(rows & 0xff),
                     static_cast<char>(rows >> 8)};
}

TEST(LogoRaster, SizesForThePaper) {
  std::string logo = makePng(512, 256, [](int, int) { return solid(0, 0, 0); });
  // 80 mm: the height limit decides, 320 x 160 dots in bands of 128 and 32.
  std::string wide = logoRaster(logo, 576);
  // 320 dots are 40 bytes a row, so the second header starts at 8 + 5120 = 5128.
  ASSERT_EQ(wide.size(), 8 + 40 * 128 + 8 + 40 * 32u);
  EXPECT_EQ(wide.substr(0, 8), header(40, 128));
  EXPECT_EQ(wide.substr(8 + 40 * 128, 8), header(40, 32));
  EXPECT_EQ(wide.substr(8, 40 * 128), std::string(40 * 128, '\xff'));
  // 58 mm: the width limit decides, 224 x 112 dots in one band.
  std::string narrow = logoRaster(logo, 384);
  ASSERT_EQ(narrow.size(), 8 + 28 * 112u);
  EXPECT_EQ(narrow.substr(0, 8), header(28, 112));
  // Never enlarged.
  std::string small = logoRaster(makePng(16, 16, [](int, int) { return solid(0, 0, 0); }), 576);
  EXPECT_EQ(small, header(2, 16) + std::string(32, '\xff'));
}

// A set bit is a black dot and the highest bit is the leftmost: 0x49 is 01001001, dots in columns
// 1, 4 and 7. The all-white rows are built by count because a literal would end at its first zero
// byte.
TEST(LogoRaster, DithersWithGamma) {
  struct Case {
    const char* name;
    int w, h;
    uint8_t level;
    std::string wantRows;
  } cases[] = {
      {"white", 16, 2, 255, std::string(4, '\0')},
      {"black, spare bits clear", 20, 2, 0, "\xff\xff\xf0\xff\xff\xf0"},
      {"near white stays white", 8, 2, 240, std::string(2, '\0')},
      // 200 is about 165 after the gamma table: the error builds up to a dot.
      {"light grey", 8, 1, 200, "\x49"},
      // Grey 128 is about 74 after the gamma table: mostly black, diffused.
      {"mid grey", 16, 4, 128, "\xf7\xdf\xad\x75\xde\xdb\xb5\xb6"},
  };
  for (const auto& c : cases) {
    std::string png = makePng(c.w, c.h, [&](int, int) { return solid(c.level, c.level, c.level); });
    std::string raster = logoRaster(png, 576);
    // The row width rounds up to whole bytes: 20 dots take 3, and the last 4 bits stay clear.
    EXPECT_EQ(raster, header((c.w + 7) / 8, c.h) + c.wantRows) << c.name;
  }
}

// A bad stored picture raises ImageError, where the upload answers with an ApiError.
TEST(LogoRaster, RefusesABrokenPicture) {
  EXPECT_THROW(logoRaster("not a png", 576), ImageError);
}

// The stored picture gets the upload's limits, read from its header alone.
TEST(LogoRaster, RefusesWhatTheUploadWouldRefuseBeforeDecoding) {
  auto black = [](int, int) { return solid(0, 0, 0); };
  std::string small = makePng(16, 16, black);
  struct Case {
    const char* name;
    std::string png;
    std::string why;
  } cases[] = {
      {"claims 16000 x 16000", test::claimSize(small, 16000, 16000), kTooLarge},
      {"claims 6001 x 16", test::claimSize(small, 6001, 16), kTooLarge},
      {"over 8 MB", small + std::string(8 * 1024 * 1024, '\0'),
       "That picture is too big. Use a file smaller than 8 MB."},
  };
  for (const auto& c : cases) {
    try {
      logoRaster(c.png, 576);
      ADD_FAILURE() << c.name << ": decoded";
    } catch (const ImageError& e) {
      EXPECT_EQ(std::string(e.what()), "stored logo refused: " + c.why) << c.name;
    }
  }
  EXPECT_NO_THROW(logoRaster(small, 576));
  // A long, thin upload is stored thinner than an upload may be: it prints.
  EXPECT_NO_THROW(logoRaster(makePng(512, 1, black), 576));
}

}  // namespace
}  // namespace zemora
