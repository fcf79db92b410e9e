#include "platform/RunningInstances.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using namespace zolt;

namespace
{

// A program file of our own to run: a copy of sleep, in a folder with a blank.
class RunningInstancesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath(QStringLiteral("my program"));
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    }
    void TearDown() override
    {
        for (QProcess *p : processes) {
            p->kill();
            p->waitForFinished(2000);
            delete p;
        }
    }
    qint64 run(const QString &seconds)
    {
        auto *p = new QProcess;
        processes.append(p);
        p->start(program, {seconds});
        EXPECT_TRUE(p->waitForStarted(5000));
        return p->processId();
    }

    QTemporaryDir dir;
    QString program;
    QList<QProcess *> processes;
};

TEST_F(RunningInstancesTest, FindsTheProcessesOfOneProgramFile)
{
    EXPECT_TRUE(OtherInstancesOf(program).isEmpty());
    const qint64 a = run(QStringLiteral("30"));
    const qint64 b = run(QStringLiteral("30"));
    QList<qint64> found = OtherInstancesOf(program);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QList<qint64>{std::min(a, b), std::max(a, b)}));

    // The same program under another name is another program; this process
    // never counts itself.
    EXPECT_FALSE(OtherInstancesOf(QStringLiteral("/bin/sleep")).contains(a));
    EXPECT_FALSE(OtherInstancesOf(QCoreApplication::applicationFilePath()).contains(qint64(::getpid())));

    // A copy that runs while a new file was put in its place still counts.
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), fresh));
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(program).constData()), 0);
    found = OtherInstancesOf(program);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QList<qint64>{std::min(a, b), std::max(a, b)}));
}

TEST_F(RunningInstancesTest, WaitsUntilTheOthersHaveEnded)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WaitForOtherInstances(program, 10000));
    EXPECT_LT(clock.elapsed(), 1000) << "nothing runs: no wait";

    run(QStringLiteral("0.7"));
    clock.restart();
    EXPECT_TRUE(WaitForOtherInstances(program, 10000));
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_LT(clock.elapsed(), 5000) << "returns when it has ended, not at the bound";

    run(QStringLiteral("30"));
    clock.restart();
    EXPECT_FALSE(WaitForOtherInstances(program, 300));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 3000);
}

} // namespace
