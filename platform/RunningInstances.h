#pragma once

#include <QList>
#include <QString>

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

} // namespace zolt
