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
  // A heap for each of up to sixteen serving threads kept about half a MiB
  // of scattered blocks each once the thread had answered a large request
  // (a third more memory at rest after the reports). Four heaps hold that
  // back, and a shop's few tills and office screens still rarely wait for
  // one another on a heap; two saved a little more but slowed a sale.
  mallopt(M_ARENA_MAX, 4);
#endif
}

void returnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace zemora::platform
