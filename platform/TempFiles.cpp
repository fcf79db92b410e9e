#include "platform/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <stdexcept>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt
{
namespace
{

[[noreturn]] void fail(const QString &what, int err)
{
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(what, qt_error_string(err)).toStdString());
}

// Opens path without following a symlink and accepts it only as our own folder;
// tightens the mode when the folder is ours but open to others. Returns 0 or errno.
int checkPrivateDir(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        err = EPERM;
    else if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        err = errno;
    ::close(fd);
    return err;
}

// The fallback folder made by this process for the folder name it replaces.
QMutex fallbackMutex;
QByteArray fallbackFor;
QByteArray fallbackDir;

} // namespace

QString userTempDir()
{
    const QString tempPath = QDir::tempPath(); // empty when TMPDIR names no folder
    if (tempPath.isEmpty()) fail(QStringLiteral("The temporary folder does not exist"), ENOENT);
    const QByteArray base = QFile::encodeName(tempPath);
    const QByteArray path = base + "/zolt-" + QByteArray::number(::geteuid());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("Cannot create the temporary folder %1").arg(QFile::decodeName(path)),
             errno);
    if (checkPrivateDir(path) == 0) return QFile::decodeName(path) + QLatin1Char('/');

    // The name is taken by something we must not use: make a fresh folder.
    QMutexLocker lock(&fallbackMutex);
    if (fallbackFor == path && checkPrivateDir(fallbackDir) == 0)
        return QFile::decodeName(fallbackDir) + QLatin1Char('/');
    QByteArray templ = path + "-XXXXXX";
    if (!::mkdtemp(templ.data()))
        fail(QStringLiteral("Cannot create a temporary folder in %1").arg(tempPath), errno);
    fallbackFor = path;
    fallbackDir = templ;
    return QFile::decodeName(fallbackDir) + QLatin1Char('/');
}

QString createTempFile(const QString &prefix)
{
    const QString dir = userTempDir();
    QByteArray templ = QFile::encodeName(dir + prefix) + "XXXXXX.tmp";
    const int fd = ::mkostemps(templ.data(), 4, O_CLOEXEC);
    if (fd < 0) fail(QStringLiteral("Cannot create a temporary file in %1").arg(dir), errno);
    ::close(fd);
    return QFile::decodeName(templ);
}

} // namespace zolt
