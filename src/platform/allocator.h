// Memory allocator settings, made once at start-up before any thread starts.
#pragma once

namespace zemora::platform {

// Keeps freed memory for reuse instead of handing it back to the system after
// every request: without this, each sale trimmed the heap of the serving
// thread (madvise, page faults and cross-CPU TLB flushes on the next request).
// Large blocks still come from and go back to the system directly.
void tuneAllocator();

}  // namespace zemora::platform
