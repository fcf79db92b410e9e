#pragma once

// The embedded browser engine's sandbox cannot run for the root user, and the
// engine then ends the whole process. As root the sandbox is switched off
// (and said so) before the engine starts; for everyone else it stays.

#include <QLoggingCategory>
#include <QtGlobal>

#include <unistd.h>

namespace zolt
{

inline void PrepareBrowserSandbox()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qWarning("Running as root: the web map's browser runs without its sandbox.");
}

} // namespace zolt
