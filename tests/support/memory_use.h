// How much memory this process uses, for tests that bound what a request
// may make the server (running in the same process) hold.
#pragma once

#include <cstddef>

namespace zemora::test {

// Resident memory now, and the most since the last resetPeakResident().
size_t residentNow();
size_t peakResident();
void resetPeakResident();

// Bytes the allocator has handed out and not got back (glibc only).
size_t heapInUse();

// Whether the figures above describe the program's own allocator: not so
// under the sanitizers, whose allocator keeps freed memory aside.
bool plainAllocator();

}  // namespace zemora::test
