/*
 * Runs an Xvfb process for the life of the object and decodes its screen file into pixels. The
 * constructor spawns the process and reads the display number from a pipe. display_ and
 * screenFile_ are set once that number has come, so an empty display_ marks a failed start, and
 * screenshot() then gives nullopt. The destructor ends the process and reaps it.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

extern char** environ;

namespace zemora::test {
namespace {

// The cast through uint8_t stops a byte of 0x80 or more from being sign-extended. The caller makes
// sure that at + 3 is inside the data.
uint32_t bigEndian32(const std::string& data, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

}  // namespace

Xvfb::Xvfb(const std::string& folder, int width, int height) {
  int fds[2];
  if (pipe(fds) != 0) return;
  std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb",   "-displayfd", "3",         "-screen",
                                   "0",      screen,       "-nolisten", "tcp",
                                   "-fbdir", folder,       "-noreset"};
  // Holds pointers into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Descriptor 3 is the one named after -displayfd above.
  posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, (folder + "/xvfb.log").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // With the parent's write end closed, read() sees end of stream if Xvfb dies early, instead of
  // the poll waiting out its time.
  close(fds[1]);
  if (rc != 0) {
    pid_ = -1;
    close(fds[0]);
    return;
  }
  // Xvfb writes the display number once it accepts clients.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The 20 s are for each byte, not for the whole number.
  while (poll(&p, 1, 20000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) return;
  display_ = ":" + number;
  screenFile_ = folder + "/Xvfb_screen0";
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Up to 250 waits of 20 ms, about 5 s, for a clean exit before SIGKILL.
  for (int i = 0; i < 250; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) return;
    usleep(20000);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
}

// The screen file is an XWD dump kept current by Xvfb: a big-endian header,
// the colour map, then the pixels.
std::optional<Screenshot> Xvfb::screenshot() const {
  std::ifstream in(screenFile_, std::ios::binary);
  std::string data(std::istreambuf_iterator<char>(in), {});
  // The last header field used below ends at byte 80, so this keeps the header reads in range.
  if (data.size() < 100) return std::nullopt;
  uint32_t headerSize = bigEndian32(data, 0);
  uint32_t width = bigEndian32(data, 16), height = bigEndian32(data, 20);
  uint32_t byteOrder = bigEndian32(data, 28);
  uint32_t bitsPerPixel = bigEndian32(data, 44), bytesPerLine = bigEndian32(data, 48);
  uint32_t redMask = bigEndian32(data, 56), greenMask = bigEndian32(data, 60),
           blueMask = bigEndian32(data, 64);
  uint32_t colours = bigEndian32(data, 76);
  // Each colour map entry takes 12 bytes: a 160-byte header with 256 colours puts the first pixel
  // at 160 + 3072 = 3232.
  size_t start = headerSize + static_cast<size_t>(colours) * 12;
  if (bitsPerPixel != 32 || data.size() < start + static_cast<size_t>(bytesPerLine) * height)
    return std::nullopt;
  // Moves the masked bits down to bit 0: 0x123456 with mask 0x00ff00 is shifted by 8 and gives
  // 0x34.
  auto channel = [](uint32_t v, uint32_t mask) {
    if (!mask) return uint8_t{0};
    int shift = __builtin_ctz(mask);
    return static_cast<uint8_t>((v & mask) >> shift);
  };
  Screenshot shot;
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.pixels.reserve(static_cast<size_t>(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Rows are stepped by bytesPerLine, not width * 4, since a row may end in padding.
      size_t at = start + static_cast<size_t>(y) * bytesPerLine + x * 4;
      uint32_t v;
      auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[at + i])); };
      if (byteOrder == 1)  // most significant byte first
        v = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
      else
        v = b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
      shot.pixels.push_back({channel(v, redMask), channel(v, greenMask), channel(v, blueMask)});
    }
  }
  return shot;
}

}  // namespace zemora::test
