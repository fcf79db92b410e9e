#include "platform/HeapGrowth.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

// The pages made resident ahead are the ones the allocating thread is writing: what
// it wrote must read back unchanged, also in memory freed and taken again meanwhile.
TEST(HeapGrowthTest, PagesFaultedInAheadKeepWhatIsWritten)
{
    zolt::growHeapInLargeSteps();
    zolt::growHeapInLargeSteps(); // a second call changes nothing
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    constexpr size_t kBlock = 48 * 1024;
    constexpr int kBlocks = 2500; // about 120 MB: the heap grows several times
    const auto fill = [](unsigned char *p, int i) { std::memset(p, (i * 7 + 3) & 0xff, kBlock); };
    {
        zolt::THeapPrefault prefault;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.emplace_back(new unsigned char[kBlock]);
            fill(blocks.back().get(), i);
            if (i % 5 == 4) {
                // Freed and taken again while the heap grows around it.
                blocks[size_t(i - 2)].reset(new unsigned char[kBlock]);
                fill(blocks[size_t(i - 2)].get(), i - 2);
            }
        }
    }
    for (int i = 0; i < kBlocks; ++i) {
        const unsigned char want = (i * 7 + 3) & 0xff;
        const unsigned char *p = blocks[size_t(i)].get();
        ASSERT_EQ(p[0], want) << i;
        ASSERT_EQ(p[kBlock / 2], want) << i;
        ASSERT_EQ(p[kBlock - 1], want) << i;
    }
}

// Each prefault ends its thread when it goes, also when nothing grew meanwhile.
TEST(HeapGrowthTest, EndsItsThreadWhenNothingGrows)
{
    const int before = zolt::THeapPrefault::running();
    for (int i = 0; i < 20; ++i) {
        zolt::THeapPrefault prefault;
        EXPECT_LE(zolt::THeapPrefault::running(), before + 1);
    }
    EXPECT_EQ(zolt::THeapPrefault::running(), before);
}

// Making memory in use resident leaves its contents alone, even a range that ends
// mid-page or is written on both sides; an empty or reversed range does nothing.
TEST(HeapGrowthTest, PopulatedRangesKeepTheirContents)
{
    constexpr size_t kSize = 1 << 20;
    std::unique_ptr<unsigned char[]> block(new unsigned char[kSize]);
    std::memset(block.get(), 0x5a, kSize / 2);
    const auto at = [&](size_t offset) { return std::uintptr_t(block.get() + offset); };
    EXPECT_FALSE(zolt::populateHeapRange(at(100), at(100)));
    EXPECT_FALSE(zolt::populateHeapRange(at(5000), at(100)));
    zolt::populateHeapRange(at(100), at(kSize - 100)); // may be refused by an old system
    for (size_t i = 0; i < kSize / 2; i += 999)
        ASSERT_EQ(block[i], 0x5a) << i;
    block[kSize - 1] = 7;
    EXPECT_EQ(block[kSize - 1], 7);
}

} // namespace
