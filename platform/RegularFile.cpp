#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt
{

namespace
{
bool refuse(QString *reason, const QString &why)
{
    if (reason) *reason = why;
    return false;
}
} // namespace

bool OpenRegularFile(const QString &path, qint64 maxSize, QFile &file, QString *reason)
{
    if (path.isEmpty()) return refuse(reason, QStringLiteral("no file name"));
    const QByteArray name = QFile::encodeName(path);
    int fd;
    // Non-blocking, so that a pipe put in place of the file cannot stall the open.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return refuse(reason, QStringLiteral("cannot be opened: ") + QString::fromLocal8Bit(std::strerror(errno)));
    // The checks that count are made on the descriptor the bytes come from.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(reason, QStringLiteral("not a regular file"));
    }
    if (maxSize >= 0 && st.st_size > maxSize) {
        ::close(fd);
        return refuse(reason, QStringLiteral("larger than %1 bytes").arg(maxSize));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(reason, QStringLiteral("cannot be read"));
    }
    return true;
}

} // namespace zolt
