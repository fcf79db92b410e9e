#include "model/PointerIndex.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace
{

// Random inserts and removals against a plain map: every key present is found with its
// value and every removed one is gone, through growth, removals inside probe chains and
// the shrinking after most keys left. Keys are addresses of one array, close together
// as a tree's records are.
TEST(PointerIndexTest, AgreesWithAMapThroughGrowthRemovalAndShrinking)
{
    std::vector<char> pool(20000);
    TPointerIndex<int> index;
    std::map<const void *, int> expected;
    std::mt19937 rng(79);
    auto check = [&] {
        ASSERT_EQ(index.size(), expected.size());
        for (const auto &[key, value] : expected) {
            const int *found = index.find(key);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, value);
        }
        size_t visited = 0;
        index.forEach([&](const void *key, int value) {
            ++visited;
            EXPECT_EQ(expected.at(key), value);
        });
        EXPECT_EQ(visited, expected.size());
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 6000; ++i) {
            const void *key = &pool[rng() % pool.size()];
            if (expected.count(key)) {
                EXPECT_TRUE(index.erase(key));
                expected.erase(key);
                EXPECT_EQ(index.find(key), nullptr);
            } else {
                index.insert(key, i);
                expected[key] = i;
            }
        }
        check();
        // Most keys leave: the table shrinks and what stays is still found.
        for (auto it = expected.begin(); it != expected.end();) {
            if (rng() % 10 != 0) {
                EXPECT_TRUE(index.erase(it->first));
                it = expected.erase(it);
            } else {
                ++it;
            }
        }
        check();
    }
    for (size_t k = 0; k < pool.size(); k += 97) {
        if (!expected.count(&pool[k])) EXPECT_FALSE(index.erase(&pool[k]));
    }
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.find(&pool[1]), nullptr);
    EXPECT_FALSE(index.erase(&pool[1]));
}

// The set of addresses grows from nothing past several sizes and knows each address
// once; a copy is a set of its own.
TEST(PointerSetTest, KnowsEachAddressOnceThroughGrowth)
{
    // Addresses spaced as objects on the heap would be.
    std::vector<char> memory(3000 * 96);
    std::vector<char *> keys;
    for (int i = 0; i < 3000; ++i)
        keys.push_back(memory.data() + i * 96);
    TPointerSet<char> set;
    EXPECT_FALSE(set.contains(keys[0]));
    EXPECT_FALSE(set.insert(nullptr));
    for (int round = 0; round < 2; ++round)
        for (char *k : keys)
            EXPECT_EQ(set.insert(k), round == 0);
    EXPECT_EQ(set.size(), 3000u);
    TPointerSet<char> copy = set;
    set.clear();
    EXPECT_FALSE(set.contains(keys[7]));
    EXPECT_TRUE(set.insert(keys[7]));
    EXPECT_EQ(copy.size(), 3000u);
    for (char *k : keys)
        ASSERT_TRUE(copy.contains(k));
}

} // namespace
