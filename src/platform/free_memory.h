// Handing freed memory back to the system.
#pragma once

namespace zemora::platform {

// The C library keeps freed memory for reuse, a pool per thread, and the
// server has dozens of threads: after a few long answers that is megabytes
// in each. Large blocks are therefore mapped on their own (and unmapped
// when freed) from the start of the program; this gives back what is left
// over in the pools. Call it after a long answer.
void returnFreeMemory();

}  // namespace zemora::platform
