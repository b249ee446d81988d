#include "platform/free_memory.h"

#include <cstdlib>  // defines __GLIBC__ on the C library that needs this

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zemora::platform {

// Large blocks are mapped on their own (see tuneAllocator); this hands back
// what small ones left free in the heaps.
void returnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace zemora::platform
