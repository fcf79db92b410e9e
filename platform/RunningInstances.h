#pragma once

#include <QList>
#include <QString>

#include <functional>

// Other running processes of one program file, found through /proc: a process
// counts when its executable is that file (same device and inode) or names
// that path, also after the file was replaced or removed beneath it. Only
// this user's processes can be seen, which are the ones that matter.
namespace zolt
{

// The process ids running programPath, this process left out.
QList<qint64> OtherInstancesOf(const QString &programPath);

// Waits until no other process runs programPath, looking every pollMs
// milliseconds; false when some still run after timeoutMs.
bool WaitForOtherInstances(const QString &programPath, int timeoutMs, int pollMs = 100);

// The clock a wait reads and sleeps on; the default is the system's.
struct TWaitClock {
    std::function<qint64()> nowMs;
    std::function<void(int ms)> sleepMs;
    static TWaitClock system();
};

// Looks whether others run until they don't (true), sleeping pollMs between
// looks; false when they still run after timeoutMs.
bool WaitWhileOthersRun(const std::function<bool()> &othersRun, int timeoutMs, int pollMs,
                        const TWaitClock &clock = TWaitClock::system());

} // namespace zolt
