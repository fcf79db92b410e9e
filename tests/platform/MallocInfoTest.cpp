#include "platform/MallocInfo.h"

#include "common/UnsortedBlocks.h"

#include <gtest/gtest.h>

namespace
{

// Blocks freed between blocks still in use, too large for the per-thread caches,
// wait unsorted; sorting them leaves the next odd-sized request nothing to walk.
TEST(MallocInfoTest, FreedBlocksAreSortedAway)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no unsorted list";
#else
    TUnsortedCount unsortedInMainArena;
    // More than one request's walk (ten thousand at most) can sort.
    const TUnsortedBlocks blocks(18000);
    ASSERT_GE(unsortedInMainArena(), 15000) << "glibc no longer keeps freed blocks unsorted";

    zolt::sortFreedMemory(1000);
    EXPECT_LE(unsortedInMainArena(), 1);
#endif
}

} // namespace
