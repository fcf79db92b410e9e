/*
 * Restarts the process once with a glibc tunable set, since glibc reads GLIBC_TUNABLES only at
 * startup; execv discards whatever the process did before the call.
 */
#include "platform/HugePages.h"

#include <QByteArray>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace zolt {

namespace {
constexpr const char *kTunable = "glibc.malloc.hugetlb=1";
constexpr const char *kMarker = "ZOLT_HUGEPAGE_HEAP";

bool hugePagesAvailable()
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The kernel brackets the mode in force, as in "always [madvise] never".
    return !f.readAll().contains("[never]");
}
} // namespace

void RequestHugePageHeap(char **argv)
{
    if (std::getenv(kMarker) || !argv || !argv[0])
        return; // already re-executed (or tried to)
    // Inherited through execv, so the restarted process returns above instead of restarting again.
    setenv(kMarker, "1", 1);
    QByteArray tunables = qgetenv("GLIBC_TUNABLES");
    if (tunables.contains("glibc.malloc.hugetlb") || !hugePagesAvailable())
        return;
    if (!tunables.isEmpty())
        tunables += ':';
    tunables += kTunable;
    setenv("GLIBC_TUNABLES", tunables.constData(), 1);
    execv("/proc/self/exe", argv);
    // Still here: run on with ordinary pages.
}

} // namespace zolt
