#pragma once

// Runs fn(begin, end) over [0, n) in chunks on the program's work pool, the calling
// thread taking chunks too; returns when every chunk is done. A chunk that a pool
// thread starts late finds nothing left, so a busy pool only slows this down. fn must
// be safe to run on several threads at once. The calling thread does nothing else
// meanwhile, so records that fn only reads cannot change under it: this is how list
// layout reads the tree on several threads without a snapshot.

#include "platform/HeapGrowth.h"
#include "platform/ThreadPools.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zolt
{

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer cannot see the hand-off of Qt's pool (Qt is not built with it).
// Nor does a thread per task do: a list's PDF starts thousands, the sanitizer's thread
// slots run out and its resets lose what it knew of the locks in use, which it then
// reports as races. A sanitizer build has a few threads of its own, fed through a
// lock it sees, so that only real races are reported.
class TSanitizerPool
{
public:
    static TSanitizerPool &instance()
    {
        static auto *pool = new TSanitizerPool; // never freed: its threads run to the end
        return *pool;
    }
    void start(int threads, std::function<void()> task)
    {
        std::lock_guard lock(m);
        queue.push_back(std::move(task));
        if (idle == 0 && started < std::max(2, threads)) {
            ++started;
            std::thread([this] { work(); }).detach();
        }
        cv.notify_one();
    }

private:
    void work()
    {
        std::unique_lock lock(m);
        for (;;) {
            ++idle;
            cv.wait(lock, [this] { return !queue.empty(); });
            --idle;
            std::function<void()> task = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            task();
            task = nullptr; // what it holds goes before the next is taken
            lock.lock();
        }
    }
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    int started = 0, idle = 0;
};
#endif

// Runs task on pool (a sanitizer build: on a pool it can see).
inline void StartOnPool(QThreadPool *pool, std::function<void()> task)
{
#if defined(__SANITIZE_THREAD__)
    TSanitizerPool::instance().start(pool->maxThreadCount(), std::move(task));
#else
    pool->start(std::move(task));
#endif
}

// Marks a large piece of work on the calling thread (building or laying out thousands
// of boxes): while it lives, the pages the heap grows into are made resident by a
// thread of its own, instead of each being cleared on its first touch by this one.
class TLargeWork
{
public:
    explicit TLargeWork(bool large)
    {
        if (large) prefault.emplace();
    }

private:
    std::optional<THeapPrefault> prefault;
};

inline void ParallelFor(qsizetype n, qsizetype chunk, const std::function<void(qsizetype, qsizetype)> &fn)
{
    if (n <= 0) return;
    chunk = std::max<qsizetype>(1, chunk);
    const qsizetype chunks = (n + chunk - 1) / chunk;
    QThreadPool *pool = zolt::WorkPool();
    const int helpers = int(std::min<qsizetype>(chunks - 1, std::max(0, pool->maxThreadCount() - 1)));
    if (helpers <= 0) {
        fn(0, n);
        return;
    }
    struct State {
        std::atomic<qsizetype> next{0};
        qsizetype done = 0;
        std::mutex m;
        std::condition_variable cv;
    };
    auto st = std::make_shared<State>();
    // The work is shared by pointer: a helper that starts after the last chunk only
    // reads the counter, and the shared state outlives this call for it.
    auto work = std::make_shared<std::function<void(qsizetype, qsizetype)>>(fn);
    auto run = [st, work, n, chunk, chunks] {
        qsizetype mine = 0;
        for (qsizetype c; (c = st->next.fetch_add(1)) < chunks; ++mine)
            (*work)(c * chunk, std::min(n, (c + 1) * chunk));
        if (mine == 0) return;
        std::lock_guard lock(st->m);
        st->done += mine;
        if (st->done == chunks) st->cv.notify_all();
    };
    for (int i = 0; i < helpers; ++i) StartOnPool(pool, run);
    run();
    std::unique_lock lock(st->m);
    st->cv.wait(lock, [&] { return st->done == chunks; });
}

} // namespace zolt
