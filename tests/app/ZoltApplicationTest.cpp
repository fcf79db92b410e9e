#include "shell/ZoltApplication.h"

#include "common/UnsortedBlocks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{

// Runs the function it is given when its event comes.
class TStep : public QObject
{
public:
    explicit TStep(std::function<void()> step) : FStep(std::move(step)) {}
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User) return QObject::event(event);
        FStep();
        return true;
    }

private:
    std::function<void()> FStep;
};

// Blocks an event frees are sorted when the event ends, in the program's loop and in
// a modal dialog's loop within it, so the next event's requests find none to walk.
TEST(ZoltApplicationTest, BlocksFreedByAnEventAreSortedWhenItEnds)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no unsorted list";
#else
    ASSERT_TRUE(dynamic_cast<TZoltApplication *>(QCoreApplication::instance()));
    TUnsortedCount unsorted;
    std::optional<TUnsortedBlocks> blocks;
    int inProgramLoop = -1, inModalLoop = -1;
    QEventLoop program;
    QEventLoop modal;
    // Fewer than one walk of the allocator sorts: the clean-up's time budget, which a
    // busy machine may use up within one walk, leaves nothing behind.
    TStep freeBlocks([&] { blocks.emplace(6000); });
    TStep countInModal([&] {
        inModalLoop = unsorted();
        modal.quit();
    });
    TStep countAndOpenModal([&] {
        inProgramLoop = unsorted();
        blocks.reset();
        QCoreApplication::postEvent(&freeBlocks, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&countInModal, new QEvent(QEvent::User));
        modal.exec();
    });
    TStep quit([&] { program.quit(); });
    for (TStep *step : {&freeBlocks, &countAndOpenModal, &quit})
        QCoreApplication::postEvent(step, new QEvent(QEvent::User));
    program.exec();

    EXPECT_LE(inProgramLoop, 1);
    EXPECT_LE(inModalLoop, 1);
    EXPECT_GE(inProgramLoop, 0);
    EXPECT_GE(inModalLoop, 0);
#endif
}

} // namespace
