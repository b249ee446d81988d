// The allocator settings made at start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zemora::platform {
namespace {

// Memory freed at the top of the heap stays there for the next request
// instead of going back to the system on every free.
TEST(Allocator, FreedMemoryIsKeptForReuse) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "glibc's own allocator only";
#else
  tuneAllocator();
  constexpr size_t kBlock = 64 << 10, kBlocks = 160;  // 10 MiB, each block below every threshold
  std::vector<void*> blocks;
  blocks.reserve(kBlocks);  // nothing else may land between the blocks and the top
  for (size_t i = 0; i < kBlocks; ++i) blocks.push_back(std::malloc(kBlock));
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  // keepcost: the free space at the top of the main heap, which a trim hands back.
  EXPECT_GE(mallinfo2().keepcost, kBlock * kBlocks * 9 / 10);
#endif
}

}  // namespace
}  // namespace zemora::platform
