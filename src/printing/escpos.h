// ESC/POS byte streams for thermal receipt printers: the sale receipt and a
// titled list of rows (test page, day summary). Pure functions: values in,
// bytes out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sales/receipt.h"

namespace zemora {

// The bytes being rendered and the line width in characters. Every text goes
// through toPrinterText; command bytes are appended with `raw` only.
struct EscBuf {
  std::string out;
  int width = 48;

  void raw(std::string_view bytes) { out.append(bytes); }
  void text(std::string_view s);
  void line(std::string_view s);
  void rule(std::string_view s = "-");
  void center(std::string_view s);
  void centerWrap(std::string_view s);
  // A label and a value on one line of the full width (or two, see twoCol).
  void pair(std::string_view left, std::string_view right);
};

// A sale receipt. `copy` is 0 for the first copy of the first print; later
// copies carry the "--- COPY ---" banner. `logo` is raster bytes (may be
// empty). The drawer pulse comes first when `drawer` is set.
std::string renderReceiptEscPos(const Receipt& r, std::string_view logo, int64_t copy, bool cut,
                                bool drawer);

// A title, rows of (label, value) and centred footer texts. A row labelled
// "---" is a rule; a row without a value is a bold heading.
using PrintRows = std::vector<std::pair<std::string, std::string>>;
std::string renderLinesEscPos(const std::string& title, std::string_view logo, int width,
                              const PrintRows& rows, const std::vector<std::string>& footers,
                              bool cut);

}  // namespace zemora
