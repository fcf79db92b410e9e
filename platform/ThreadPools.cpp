#include "platform/ThreadPools.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zolt
{

QThreadPool *WorkPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setObjectName(QStringLiteral("ZoltWorkPool"));
        // Like the global pool, its work ends before the application does: what it
        // frees or posts may refer to the application's objects.
        qAddPostRoutine([] { WorkPool()->waitForDone(); });
        return p;
    }();
    return pool;
}

void KeepPaintThreadsReady()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    // A pool makes a thread for a task only while its threads are all busy, so each
    // task stays until every thread has started; a pool busy elsewhere gives up soon.
    const int threads = pool->maxThreadCount() - pool->activeThreadCount();
    if (threads <= 0) return;
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        int started = 0;
    };
    auto gate = std::make_shared<Gate>();
    for (int i = 0; i < threads; ++i) {
        pool->start([gate, threads] {
            std::unique_lock lock(gate->m);
            if (++gate->started == threads) gate->cv.notify_all();
            gate->cv.wait_for(lock, std::chrono::milliseconds(50),
                              [&] { return gate->started >= threads; });
        });
    }
}

} // namespace zolt
