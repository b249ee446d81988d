#include "platform/allocator.h"

#include <cstdlib>  // defines __GLIBC__ when the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zemora::platform {

void tuneAllocator() {
#if defined(__GLIBC__)
  // Fixed values also turn off glibc's sliding mmap threshold, so both are set.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);   // blocks of 4 MiB and more: mmap / munmap
  mallopt(M_TRIM_THRESHOLD, 16 << 20);  // trim a heap only past 16 MiB of free top
#endif
}

}  // namespace zemora::platform
