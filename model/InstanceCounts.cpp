/*
 * Keeps one sharded counter per class name in a process-wide list. A mutex guards the list, while
 * the counts themselves are atomics changed without it, so a sum taken during other threads' work
 * is a momentary figure.
 */
#include "model/InstanceCounts.h"

#include <QMutex>
#include <deque>
#include <memory>

namespace zolt {

namespace {
struct Registry {
    QMutex mutex;
    // The counters are held by pointer, so references given out by slot stay valid as the list
    // grows.
    std::deque<std::pair<QString, std::unique_ptr<TCounterShards>>> entries;
};
Registry &registry()
{
    static Registry r;
    return r;
}
} // namespace

int TCounterShards::thisThreadShard()
{
    static std::atomic<int> next{0};
    // Threads take shards in turn; the 17th shares shard 0 with the first. An object freed on
    // another thread can leave one shard negative, but the sum still comes out right.
    thread_local const int mine = next.fetch_add(1, std::memory_order_relaxed) % Shards;
    return mine;
}

TCounterShards &InstanceCounts::slot(const char *className)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const QString name = QString::fromLatin1(className);
    for (auto &e : r.entries)
        if (e.first == name)
            return *e.second;
    r.entries.emplace_back(name, std::make_unique<TCounterShards>());
    return *r.entries.back().second;
}

int InstanceCounts::count(const QString &className)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (auto &e : r.entries)
        if (e.first == className)
            return e.second->sum();
    return 0;
}

QList<QPair<QString, int>> InstanceCounts::all()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    QList<QPair<QString, int>> out;
    for (auto &e : r.entries)
        out.append({e.first, e.second->sum()});
    return out;
}

} // namespace zolt
