#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <atomic>

// Process-wide counts of live objects per class, shown by the file status
// window. A class embeds a TInstanceCounter<Tag> member (or base) whose Tag
// names the class; each class in a chain keeps its own count.
namespace zolt {

class InstanceCounts {
public:
    // Registers a counter under a class name; the slot lives for the process.
    static std::atomic<int> &slot(const char *className);
    static int count(const QString &className);
    // All registered classes with their live counts, in registration order.
    static QList<QPair<QString, int>> all();
};

template <const char *Name> class TInstanceCounter {
public:
    TInstanceCounter() { counter().fetch_add(1, std::memory_order_relaxed); }
    TInstanceCounter(const TInstanceCounter &) { counter().fetch_add(1, std::memory_order_relaxed); }
    TInstanceCounter &operator=(const TInstanceCounter &) = default;
    ~TInstanceCounter() { counter().fetch_sub(1, std::memory_order_relaxed); }
    static int live() { return counter().load(std::memory_order_relaxed); }

private:
    static std::atomic<int> &counter()
    {
        static std::atomic<int> &c = InstanceCounts::slot(Name);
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
