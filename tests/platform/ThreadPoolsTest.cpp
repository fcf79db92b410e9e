#include "platform/ThreadPools.h"

#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{

// Qt's raster painting hands the lines of a large fill to the global pool and waits for
// them within the paint: a paint must not queue behind the program's own work, however
// long that runs.
TEST(ThreadPoolsTest, PaintingDoesNotWaitForTheProgramsWork)
{
    zolt::KeepPaintThreadsReady();
    QThreadPool *work = zolt::WorkPool();
    ASSERT_NE(work, QThreadPool::globalInstance());
    ASSERT_EQ(work, zolt::WorkPool());

    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    int started = 0, finished = 0;
    const int busy = work->maxThreadCount();
    for (int i = 0; i < busy; ++i) {
        work->start([&] {
            std::unique_lock lock(m);
            ++started;
            cv.notify_all();
            // Bounded, so that a paint wrongly waiting for these ends the test, not the run.
            cv.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
            ++finished;
        });
    }
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return started == busy; });
    }

    QImage image(1200, 1200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0, 0, 255, 128)); // blended: line by line
    }
    {
        std::lock_guard lock(m);
        EXPECT_EQ(finished, 0) << "the paint waited for the program's work";
        release = true;
    }
    cv.notify_all();
    work->waitForDone();
    EXPECT_EQ(finished, busy);
    const QColor painted = image.pixelColor(600, 1199);
    EXPECT_EQ(painted.blue(), 255);
    EXPECT_NEAR(painted.red(), 127, 1);
}

} // namespace
