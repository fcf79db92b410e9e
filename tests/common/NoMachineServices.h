#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace zolt::test
{

// The machine's services out of reach: the print service, the sound servers and the
// message buses are looked for at a socket below the given home folder that nothing
// listens on, and the runtime folder (where sound servers and desktop services keep
// their sockets) is a folder of that home. No test reaches the user's printers,
// sound or desktop session, and a machine that has them runs the tests as one that
// has none. The test main calls it with the program's home, before the application
// object exists.
inline QString noServiceSocket(const QString &home)
{
    return home + QStringLiteral("/no-service/socket");
}

inline void UseNoMachineServices(const QString &home)
{
    const QString runtime = home + QStringLiteral("/no-service");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray socket = QFile::encodeName(noServiceSocket(home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("CUPS_SERVER", socket);
    qputenv("PULSE_SERVER", "unix:" + socket);
    qputenv("PIPEWIRE_REMOTE", socket);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socket);
    qputenv("AT_SPI_BUS_ADDRESS", "unix:path=" + socket);
    // The JACK sound server's sockets lie in a folder of the system's: a server name
    // nothing runs under, and never one started.
    qputenv("JACK_DEFAULT_SERVER", "zolt-tests-no-service");
    qputenv("JACK_NO_START_SERVER", "1");
}

} // namespace zolt::test
