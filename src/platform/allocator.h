// Memory allocator settings, made once at start-up before any thread starts,
// and handing freed memory back to the system.
#pragma once

namespace zemora::platform {

// Keeps freed memory for reuse instead of handing it back to the system after
// every request: without this, each sale trimmed the heap of the serving
// thread (madvise, page faults and cross-CPU TLB flushes on the next request).
// Large blocks still come from and go back to the system directly.
void tuneAllocator();

// Hands back what freed small blocks left in the heaps (large ones are
// mapped on their own). Call it after a long answer.
void returnFreeMemory();

}  // namespace zemora::platform
