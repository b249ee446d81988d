// Writes the program's icon as PNG files for the package's icon theme
// folders: write_icons OUT_DIR SIZE... makes OUT_DIR/SIZExSIZE/zemora-pos.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/app_icon.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR SIZE...\n", argv[0]);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "bad size %s\n", argv[i]);
      return 2;
    }
    std::string dir = std::string(argv[1]) + "/" + argv[i] + "x" + argv[i];
    std::filesystem::create_directories(dir);
    if (!zemora::platform::writeAppIconPng(dir + "/zemora-pos.png", size)) {
      std::fprintf(stderr, "cannot write %s/zemora-pos.png\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}
