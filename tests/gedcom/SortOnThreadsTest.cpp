#include "gedcom/GEDCOMfileParallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

struct TSortCase {
    size_t count;
    int threads;
    size_t fewest;  // values per part at least
    unsigned range; // values drawn from [0, range): small ranges repeat across parts
};

// The parts: one, two, an odd number (a run without a partner in a round), more
// parts than threads would give, and none at all.
const TSortCase kSortCases[] = {
    {0, 4, 1, 10},        {1, 4, 1, 10},       {1000, 1, 10, 50}, {1000, 2, 10, 50},
    {1000, 3, 10, 50},    {1001, 5, 10, 1000}, {1000, 8, 10, 7},  {1000, 8, 500, 100000},
    {5000, 7, 100, 3000}, {5000, 16, 1, 5000}, {999, 6, 1, 1},
};

class SortOnThreadsTest : public testing::TestWithParam<TSortCase>
{
};

TEST_P(SortOnThreadsTest, SortsAndDropsRepeatsAsOneThreadDoes)
{
    const TSortCase &c = GetParam();
    std::mt19937 random(unsigned(c.count * 31 + unsigned(c.threads)));
    std::uniform_int_distribution<unsigned> draw(0, c.range - 1);
    std::vector<unsigned> values(c.count);
    for (unsigned &v : values)
        v = draw(random);
    std::vector<unsigned> expected = values;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());

    SortUniqueOnThreads(values, c.threads, c.fewest);
    EXPECT_EQ(values, expected);
}

INSTANTIATE_TEST_SUITE_P(Parts, SortOnThreadsTest, testing::ValuesIn(kSortCases));

} // namespace
