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

} // namespace zolt
