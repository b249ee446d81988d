// The ESC/POS rasters of the shop logo made so far, by logo version and
// paper width: decoding the picture for every receipt would slow printing.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace zemora {

struct LogoCache {
  std::mutex mu;  // guards `rasters`
  // By logoCacheKey; an empty raster is a logo that could not be built.
  std::map<std::string, std::string> rasters;
};

}  // namespace zemora
