#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <atomic>

// Process-wide counts of live objects per class, shown by the file status
// window. A class embeds a TInstanceCounter<Tag> member (or base) whose Tag
// names the class; each class in a chain keeps its own count.
namespace zolt {

// The live count of one class, spread over cache lines: objects made and freed on
// several threads at once (display lists built on workers) would otherwise all meet on
// one line. Each thread adds to a shard of its own; the count is the sum.
class TCounterShards {
public:
    static constexpr int Shards = 16;
    void add(int n) { shard[thisThreadShard()].n.fetch_add(n, std::memory_order_relaxed); }
    int sum() const
    {
        int total = 0;
        for (const Shard &s : shard) total += s.n.load(std::memory_order_relaxed);
        return total;
    }

private:
    struct alignas(64) Shard {
        std::atomic<int> n{0};
    };
    Shard shard[Shards];
    static int thisThreadShard();
};

class InstanceCounts {
public:
    // Registers a counter under a class name; the slot lives for the process.
    static TCounterShards &slot(const char *className);
    static int count(const QString &className);
    // All registered classes with their live counts, in registration order.
    static QList<QPair<QString, int>> all();
};

template <const char *Name> class TInstanceCounter {
public:
    TInstanceCounter() { counter().add(1); }
    TInstanceCounter(const TInstanceCounter &) { counter().add(1); }
    TInstanceCounter &operator=(const TInstanceCounter &) = default;
    ~TInstanceCounter() { counter().add(-1); }
    static int live() { return counter().sum(); }

private:
    static TCounterShards &counter()
    {
        static TCounterShards &c = InstanceCounts::slot(Name);
        return c;
    }
};

} // namespace zolt

// Declares the class name constant a counter needs: ZOLT_COUNTED_NAME(TRecord)
// gives zolt::counted_name::TRecord usable as TInstanceCounter<...> argument.
#define ZOLT_COUNTED_NAME(cls)                                                                     \
    namespace zolt::counted_name {                                                                 \
    inline constexpr char cls[] = #cls;                                                            \
    }
