#include "platform/free_memory.h"

#include <cstdlib>  // defines __GLIBC__ on the C library that needs this

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zemora::platform {
namespace {

#if defined(__GLIBC__)
// Without a fixed threshold glibc raises it after each large block is
// freed, up to 32 MiB, and then keeps such blocks in the thread's pool.
const bool largeBlocksMapped = mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1;
#endif

}  // namespace

void returnFreeMemory() {
#if defined(__GLIBC__)
  (void)largeBlocksMapped;
  malloc_trim(0);
#endif
}

}  // namespace zemora::platform
