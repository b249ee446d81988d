// A virtual X display for tests that open windows, never the developer's
// own screen, with its screen readable as pixels.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zemora::test {

struct Pixel {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Pixel&) const = default;
};

struct Screenshot {
  int width = 0, height = 0;
  std::vector<Pixel> pixels;  // row by row
  Pixel at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class Xvfb {
 public:
  // Starts Xvfb on a display number it picks itself, without a TCP
  // listener, its screen kept in a file under `folder`.
  Xvfb(const std::string& folder, int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  // For example ":93"; for the DISPLAY variable of a child process only.
  const std::string& display() const { return display_; }
  // The screen as it is now.
  std::optional<Screenshot> screenshot() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string screenFile_;
};

}  // namespace zemora::test
