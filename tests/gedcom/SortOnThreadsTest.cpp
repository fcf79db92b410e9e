#include "gedcom/GEDCOMfileParallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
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

namespace
{

// Calls from several threads at once, and calls from within a share, each run every
// share of theirs exactly once: the threads kept for the next call serve one caller,
// the others make threads of their own.
TEST(RunSharesTest, EveryShareRunsOnceAlsoWhenCallsOverlapOrNest)
{
    constexpr size_t kShares = 64, kNested = 5;
    constexpr int kCallers = 4;
    std::vector<std::vector<std::atomic<int>>> runs(kCallers);
    std::vector<std::atomic<int>> nestedRuns(kCallers);
    for (auto &r : runs)
        r = std::vector<std::atomic<int>>(kShares);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 3; ++round)
                RunGEDCOMShares(8, kShares, [&](size_t share) {
                    ++runs[size_t(c)][share];
                    if (share % 16 == 0)
                        RunGEDCOMShares(3, kNested, [&](size_t) { ++nestedRuns[size_t(c)]; });
                });
        });
    for (std::thread &t : callers)
        t.join();
    for (int c = 0; c < kCallers; ++c) {
        for (size_t s = 0; s < kShares; ++s)
            EXPECT_EQ(runs[size_t(c)][s], 3) << "caller " << c << " share " << s;
        EXPECT_EQ(nestedRuns[size_t(c)], int(3 * (kShares / 16) * kNested));
    }
}

// The shares of one call run at once: the first waits for the last to begin, which
// only another thread can do.
TEST(RunSharesTest, SharesRunOnSeveralThreads)
{
    for (int round = 0; round < 3; ++round) {
        std::atomic<bool> lastBegan{false};
        std::atomic<bool> firstSawIt{false};
        RunGEDCOMShares(4, 2, [&](size_t share) {
            if (share == 1) {
                lastBegan = true;
                return;
            }
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!lastBegan && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            firstSawIt = lastBegan.load();
        });
        EXPECT_TRUE(firstSawIt) << "round " << round;
    }
}

// A share that throws: the exception comes out once all shares stopped, and the next
// call runs all of its own.
TEST(RunSharesTest, AShareThatThrowsLeavesTheThreadsForTheNextCall)
{
    std::atomic<int> running{0};
    EXPECT_THROW(RunGEDCOMShares(4, 100,
                                 [&](size_t share) {
                                     ++running;
                                     std::this_thread::sleep_for(std::chrono::microseconds(50));
                                     --running;
                                     if (share == 10) throw std::runtime_error("share failed");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(running, 0);
    std::atomic<int> ran{0};
    RunGEDCOMShares(4, 100, [&](size_t) { ++ran; });
    EXPECT_EQ(ran, 100);
}

} // namespace
