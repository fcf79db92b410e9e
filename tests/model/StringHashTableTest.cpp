#include "model/StringHashTable.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace
{

QList<int> walked(const TStringHashTable &t)
{
    QList<int> out;
    t.Walk([&out](int v) { out.append(v); });
    return out;
}

} // namespace

TEST(StringHashTable, PayloadsAndPaths)
{
    TStringHashTable t;
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.NodeCount(), 1); // the root

    t.Add("ABC", 5);
    t.Add("ABC", 0); // 0 keeps the payload
    EXPECT_EQ(t.Get(QByteArray("ABC")), 5);
    EXPECT_EQ(t.Get(QByteArray("AB")), 0); // inner node, no payload
    EXPECT_TRUE(t.HasHash("AB"));
    EXPECT_FALSE(t.HasHash("ABCD"));
    EXPECT_FALSE(t.HasHash(""));
    EXPECT_EQ(t.Get(QByteArray("ABX")), 0);
    EXPECT_EQ(t.NodeCount(), 4);

    t.SetNull("ABC");
    EXPECT_EQ(t.Get(QByteArray("ABC")), 0);
    EXPECT_TRUE(t.HasHash("ABC"));
    EXPECT_EQ(t.Count(), 0);

    // The empty key returns the root and stores nothing.
    EXPECT_EQ(t.Add("", 7), t.Add("", 9));
    EXPECT_EQ(t.Get(QByteArray()), 0);
    EXPECT_EQ(t.Count(), 0);

    // Keys are case-sensitive bytes, including bytes above 127 and zero bytes.
    t.Add("abc", 1);
    t.Add("M\xC4R", 3);
    t.Add(QByteArray("A\0B", 3), 8);
    EXPECT_EQ(t.Get(QByteArray("ABC")), 0);
    EXPECT_EQ(t.Get(QByteArray("abc")), 1);
    EXPECT_EQ(t.Get(QByteArray("M\xC4R")), 3);
    EXPECT_EQ(t.Get(QByteArray("A\0B", 3)), 8);
    EXPECT_EQ(t.Count(), 3);

    t.Add("neg", -4);
    EXPECT_EQ(t.Get(QByteArray("neg")), -4);
}

TEST(StringHashTable, ZeroTerminatedLookupStopsAtTheLastKnownCharacter)
{
    TStringHashTable t;
    t.Add("BIRT", 4);
    t.Add("BIRTH", 0); // an alias path without its own payload
    t.Add("CHR", 41);
    t.Add("CHRISTENING", 41);
    struct Case {
        const char *text;
        int expected;
    };
    const Case cases[] = {
        {"BIRT", 4},  {"BIRTHDAY", 0},  {"BIRTX", 4}, {"BIR", 0}, {"CHRX", 41},
        {"CHRIS", 0}, {"CHRISTMAS", 0}, {"XYZ", 0},   {"", 0},    {"CHRISTENINGS", 41},
    };
    for (const Case &c : cases)
        EXPECT_EQ(t.Get(c.text), c.expected) << c.text;
    EXPECT_EQ(t.Get(static_cast<const char *>(nullptr)), 0);
}

TEST(StringHashTable, ReferenceBeforePayload)
{
    TStringHashTable ids;
    int family = 0, person = 0;
    THashList refs;
    refs.append(ids.Add("@F1@", 0));              // referenced before its record
    refs.append(ids.AddPointer("@I9@", nullptr)); // never defined
    refs.append(nullptr);
    ids.AddPointer("@F1@", &family); // the record arrives
    ids.AddPointer("@I2@", &person);
    ids.AddPointer("@F1@", nullptr); // null keeps it

    EXPECT_EQ(refs.GetPointer(0), &family);
    EXPECT_EQ(refs.GetPointer(1), nullptr);
    EXPECT_EQ(refs.GetPointer(2), nullptr);
    EXPECT_EQ(refs.GetItem(2), 0);
    EXPECT_EQ(ids.GetPointer("@F1@"), &family);
    EXPECT_EQ(ids.GetPointer("@I3@"), nullptr);

    refs.SetEntry(1, ids.Add("@I2@", 0));
    EXPECT_EQ(refs.GetEntry(1)->ptr(), &person);

    QList<void *> seen;
    ids.WalkPointer([&seen](void *p) { seen.append(p); });
    EXPECT_EQ(seen, (QList<void *>{&family, &person}));
    EXPECT_EQ(ids.Count(), 2);

    TStringHashTable nums;
    pStringHashTableEntry e = nums.Add("X", 0);
    nums.Add("X", 12);
    THashList list;
    list.append(e);
    EXPECT_EQ(list.GetItem(0), 12);
}

TEST(StringHashTable, WalkOrderIsChainOrderThenSorted)
{
    TStringHashTable t;
    const char *keys[] = {"b", "ab", "a", "B", "abc", "c"};
    int n = 0;
    for (const char *k : keys)
        t.Add(k, ++n);
    // Insertion order of siblings, a key before its extensions.
    EXPECT_EQ(walked(t), (QList<int>{1, 3, 2, 5, 4, 6}));

    QLocale::setDefault(QLocale::c());
    t.Sort();
    // b and B compare equal case-insensitively and keep their chain order.
    EXPECT_EQ(walked(t), (QList<int>{3, 2, 5, 1, 4, 6}));
    QLocale::setDefault(QLocale::system());
}

TEST(StringHashTable, SortIsTheExchangeSortOfTheOriginal)
{
    // The exchange sort is not stable: with B, b, a the a is swapped into the
    // first place and B moves behind b.
    TStringHashTable t;
    t.Add("B", 1);
    t.Add("b", 2);
    t.Add("a", 3);
    QLocale::setDefault(QLocale::c());
    t.Sort();
    EXPECT_EQ(walked(t), (QList<int>{3, 2, 1}));

    // Deep keys sort below every level.
    TStringHashTable d;
    d.Add("xz", 1);
    d.Add("xy", 2);
    d.Add("xa", 3);
    d.Sort();
    EXPECT_EQ(walked(d), (QList<int>{3, 2, 1}));
    QLocale::setDefault(QLocale::system());
}

TEST(StringHashTable, GermanCollationPutsUmlautsWithTheirBaseLetters)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TStringHashTable t;
    t.Add("z", 1);
    t.Add("\xE4", 2); // ä
    t.Add("b", 3);
    t.Add("A", 4);
    t.Sort();
    QLocale::setDefault(QLocale::system());
    EXPECT_EQ(walked(t), (QList<int>{4, 2, 3, 1}));
}

TEST(StringHashTable, PoolThenHeapAndClear)
{
    TStringHashTable t;
    t.ReserveMemoryPool(3);
    pStringHashTableEntry a = t.Add("ab", 1); // two pool nodes
    pStringHashTableEntry c = t.Add("cd", 2); // one pool node, one heap node
    EXPECT_TRUE(a->isinpool);
    EXPECT_FALSE(c->isinpool);
    EXPECT_TRUE(t.Add("c", 0)->isinpool);
    EXPECT_EQ(t.NodeCount(), 5);

    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Get(QByteArray("ab")), 0);
    EXPECT_EQ(t.NodeCount(), 1);
    // The pool is used up; new nodes come from the heap and work as before.
    for (int i = 1; i <= 2000; ++i)
        t.Add(QByteArray::number(i), i);
    EXPECT_EQ(t.Count(), 2000);
    EXPECT_EQ(t.Get(QByteArray("1234")), 1234);
    EXPECT_FALSE(t.Add("1234", 0)->isinpool);
}

TEST(StringHashTable, VeryLongKeysNeedNoDeepRecursion)
{
    TStringHashTable t;
    const QByteArray longKey(200000, 'x');
    t.Add(longKey, 1);
    t.Add(longKey + "y", 2);
    EXPECT_EQ(t.Get(longKey), 1);
    EXPECT_EQ(t.Count(), 2);
    t.Sort();
    EXPECT_EQ(walked(t), (QList<int>{1, 2}));
}

// Keys in runs, jumps back, prefixes of each other, through a buffer the caller reuses
// (as the reader's id keys are), across a sort and a clear: each key ends at the node
// a walk from the root finds, and no node is made twice.
TEST(StringHashTable, InsertsFromTheLastKeyFindTheSameNodes)
{
    TStringHashTable t;
    std::mt19937 random(7);
    char buffer[8];
    QSet<QByteArray> prefixes;
    QHash<QByteArray, int> last;
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 3000; ++i) {
            const int length = 1 + int(random() % 5);
            for (int k = 0; k < length; ++k) buffer[k] = "I12"[random() % 3];
            const QByteArray key = QByteArray::fromRawData(buffer, length);
            const pStringHashTableEntry node = t.Add(key, i);
            for (int k = 1; k <= length; ++k) prefixes.insert(QByteArray(buffer, k));
            last.insert(QByteArray(buffer, length), i);
            ASSERT_EQ(node->num(), i);
            if (i == 1500) t.Sort();
        }
        EXPECT_EQ(t.NodeCount(), prefixes.size() + 1);
        for (auto it = last.cbegin(); it != last.cend(); ++it) EXPECT_EQ(t.Get(it.key()), it.value()) << it.key().data();
        t.Clear();
        prefixes.clear();
        last.clear();
    }
}

// Threads that enter overlapping ids at once, each in its own order, must end with
// one node per key, each found by every thread, and as many nodes as one thread
// entering them all would make; the payloads set meanwhile must all be there.
TEST(StringHashTable, SharedAddsFromSeveralThreadsMakeOneNodePerKey)
{
    constexpr int Threads = 6;
    constexpr int Keys = 4000;
    QList<QByteArray> keys;
    for (int i = 1; i <= Keys; ++i)
        keys.append("I" + QByteArray::number(i * 7 % 3001) + (i % 3 ? "" : "X"));

    TStringHashTable single;
    for (const QByteArray &k : std::as_const(keys))
        single.Add(k, 0);

    TStringHashTable shared;
    shared.Add("I1", 0); // made before: the threads find it
    shared.SetShared(true);
    std::vector<std::vector<pStringHashTableEntry>> found(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random{unsigned(t)};
            std::vector<int> order(size_t(keys.size()));
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), random);
            found[size_t(t)].resize(order.size());
            for (const int i : order)
                found[size_t(t)][size_t(i)] = shared.Add(keys[i], i % Threads == t ? i + 1 : 0);
        });
    for (std::thread &t : threads)
        t.join();
    shared.SetShared(false);

    EXPECT_EQ(shared.NodeCount(), single.NodeCount());
    for (int i = 0; i < keys.size(); ++i) {
        for (int t = 1; t < Threads; ++t)
            ASSERT_EQ(found[size_t(t)][size_t(i)], found[0][size_t(i)]) << keys[i].constData();
        EXPECT_TRUE(shared.HasHash(keys[i]));
    }
    // A key listed more than once took the payload of one of its places.
    QHash<QByteArray, QSet<int>> allowed;
    for (int i = 0; i < keys.size(); ++i)
        allowed[keys[i]].insert(i + 1);
    for (auto it = allowed.cbegin(); it != allowed.cend(); ++it)
        EXPECT_TRUE(it.value().contains(shared.Get(it.key()))) << it.key().constData();
}
