#include "platform/RunningInstances.h"

#include <QCoreApplication>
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
    EXPECT_TRUE(WaitForOtherInstances(program, 10000));
    run(QStringLiteral("0.3"));
    EXPECT_TRUE(WaitForOtherInstances(program, 60000)) << "returns when it has ended";
    run(QStringLiteral("30"));
    EXPECT_FALSE(WaitForOtherInstances(program, 200));
}

// The wait on a clock of the test's: how often it looks and how long it sleeps.
TEST(WaitWhileOthersRun, LooksUntilTheOthersEndOrTheTimeIsUp)
{
    struct Case {
        int runsUntilMs; // the others end at this time (-1: never)
        int timeoutMs, pollMs;
        bool result;
        int looks;
        qint64 endMs;
    } cases[] = {
        {0, 10000, 100, true, 1, 0},        // nothing runs: no sleep
        {700, 10000, 100, true, 8, 700},    // returns at the first look after the end
        {-1, 300, 100, false, 4, 300},      // the bound: looks at 0, 100, 200, 300
        {-1, 250, 100, false, 4, 250},      // the last sleep is cut to the bound
        {-1, 0, 100, false, 1, 0},          // no time: one look
        {50, 10000, 5000, true, 2, 1000},   // never sleeps more than a second at once
    };
    for (const Case &c : cases) {
        qint64 now = 0;
        int looks = 0;
        const TWaitClock clock{[&] { return now; }, [&](int ms) { now += ms; }};
        const bool r = WaitWhileOthersRun([&] { ++looks; return c.runsUntilMs < 0 || now < c.runsUntilMs; },
                                          c.timeoutMs, c.pollMs, clock);
        EXPECT_EQ(r, c.result) << c.runsUntilMs << " " << c.timeoutMs;
        EXPECT_EQ(looks, c.looks) << c.runsUntilMs << " " << c.timeoutMs;
        EXPECT_EQ(now, c.endMs) << c.runsUntilMs << " " << c.timeoutMs;
    }
}

} // namespace
