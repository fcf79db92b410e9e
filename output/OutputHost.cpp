#include "output/OutputHost.h"

namespace zolt
{

namespace
{
TOutputHost defaultHost;
TOutputHost *installedHost = nullptr;
} // namespace

TOutputHost &OutputHost()
{
    return installedHost ? *installedHost : defaultHost;
}

void SetOutputHost(TOutputHost *host)
{
    installedHost = host;
}

void TProgressPacer::Start(const QString &label)
{
    text = label;
    calls = 0;
    clock.start();
    next = sliceMs;
}

bool TProgressPacer::report(int percent)
{
    if (!clock.isValid()) Start(text);
    const qint64 now = clock.elapsed();
    if (now < next) return false;
    TOutputHost &host = OutputHost();
    host.UpdateProgress(percent, text);
    host.ProcessPendingEvents();
    stopped = host.Cancelled();
    // The slice starts after the events ran, so that a slow repaint does not eat it.
    next = clock.elapsed() + sliceMs;
    return stopped;
}

} // namespace zolt
