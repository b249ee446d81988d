#include "support/memory_use.h"

#include <unistd.h>

#include <cstdlib>  // defines __GLIBC__ when the C library is glibc
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zemora::test {
namespace {

// A "Vm..." line of /proc/self/status, in bytes.
size_t statusBytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
  return 0;
}

}  // namespace

size_t residentNow() {
  return statusBytes("VmRSS");
}

size_t peakResident() {
  return statusBytes("VmHWM");
}

void resetPeakResident() {
  // "5" resets the peak to the present resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
}

size_t heapInUse() {
#if defined(__GLIBC__)
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#else
  return 0;
#endif
}

bool plainAllocator() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

}  // namespace zemora::test
