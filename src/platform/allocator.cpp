#include "platform/allocator.h"

#include <cstdlib>  // defines __GLIBC__ when the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zemora::platform {

void tuneAllocator() {
#if defined(__GLIBC__)
  // Fixed values also turn off glibc's sliding mmap threshold, which would
  // otherwise rise to 32 MiB after large answers and keep such blocks in
  // the thread's pool: blocks of 256 KiB and more are mapped and unmapped.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);  // trim a heap only past 16 MiB of free top
#endif
}

void returnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace zemora::platform
