/*
 * Finds the other processes running a given program file and can wait for them to end.
 * OtherInstancesOf takes one snapshot of /proc; WaitForOtherInstances hands it as a predicate to
 * WaitWhileOthersRun, which repeats it until the list is empty or time runs out. The clock is
 * passed in, so the waiting can run without real time.
 */
#include "platform/RunningInstances.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace zolt
{

QList<qint64> OtherInstancesOf(const QString &programPath)
{
    QList<qint64> found;
    const QString program = QFileInfo(programPath).absoluteFilePath();
    // The exe link names the resolved path, so a program given through a symbolic link matches by
    // this one. It is empty when the file no longer exists.
    const QString canonical = QFileInfo(programPath).canonicalFilePath();
    struct stat target {};
    const bool haveTarget = ::stat(QFile::encodeName(program).constData(), &target) == 0;
    const qint64 self = qint64(::getpid());

    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Only the numeric entries of /proc are processes.
        if (!ok || pid == self) continue;
        const QByteArray exe = "/proc/" + entry.toLatin1() + "/exe";
        // Another user's process, or one that has just ended: not readable.
        struct stat running {};
        if (haveTarget && ::stat(exe.constData(), &running) == 0 && running.st_dev == target.st_dev &&
            running.st_ino == target.st_ino) {
            found.append(pid);
            continue;
        }
        // A program file replaced or removed while it runs keeps its old inode;
        // the link then names the path with " (deleted)" after it.
        char buffer[4096];
        const ssize_t n = ::readlink(exe.constData(), buffer, sizeof buffer);
        // readlink adds no terminator and cuts a long path silently, so a full buffer may hold
        // only part of the path and is skipped.
        if (n <= 0 || size_t(n) >= sizeof buffer) continue;
        QString link = QFile::decodeName(QByteArray(buffer, qsizetype(n)));
        if (link.endsWith(QLatin1String(" (deleted)"))) link.chop(10);
        if (link == program || (!canonical.isEmpty() && link == canonical)) found.append(pid);
    }
    return found;
}

TWaitClock TWaitClock::system()
{
    // A monotonic clock: setting the system time neither shortens nor lengthens a wait.
    return {[] { return QDeadlineTimer::current().deadline(); },
            [](int ms) { QThread::msleep(ulong(ms)); }};
}

bool WaitWhileOthersRun(const std::function<bool()> &othersRun, int timeoutMs, int pollMs,
                        const TWaitClock &clock)
{
    // A negative timeout counts as 0, which still gives one look.
    const qint64 end = clock.nowMs() + std::max(0, timeoutMs);
    for (;;) {
        if (!othersRun()) return true;
        const qint64 left = end - clock.nowMs();
        if (left <= 0) return false;
        // The last sleep is cut to the time left: with a timeout of 250 and a poll of 100 the
        // sleeps are 100, 100 and 50, then comes a final look. The lower bound keeps a poll of 0
        // from spinning.
        clock.sleepMs(int(std::clamp<qint64>(std::min<qint64>(pollMs, left), 1, 1000)));
    }
}

bool WaitForOtherInstances(const QString &programPath, int timeoutMs, int pollMs)
{
    return WaitWhileOthersRun([&] { return !OtherInstancesOf(programPath).isEmpty(); }, timeoutMs, pollMs);
}

} // namespace zolt
