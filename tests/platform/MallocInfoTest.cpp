#include "platform/MallocInfo.h"

#include "common/UnsortedBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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
    std::vector<void *> blocks;
    blocks.reserve(36000);
    // More than one request sorts (ten thousand at most).
    for (int i = 0; i < 36000; ++i)
        blocks.push_back(std::malloc(1100 + size_t(i % 20) * 16));
    for (size_t i = 0; i < blocks.size(); i += 2)
        std::free(blocks[i]);
    ASSERT_GE(unsortedInMainArena(), 15000) << "glibc no longer keeps freed blocks unsorted";

    zolt::sortFreedMemory(1000);
    EXPECT_LE(unsortedInMainArena(), 1);

    for (size_t i = 1; i < blocks.size(); i += 2)
        std::free(blocks[i]);
#endif
}

} // namespace
