#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt
{

FileHandle fileHold(const QString &path, int *error)
{
    const auto failWith = [error](int fd, int err) {
        if (fd >= 0) ::close(fd);
        if (error) *error = err;
        return FileHandle{};
    };
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        // No O_CREAT: holding never makes a file. O_NONBLOCK keeps a FIFO from
        // stalling the open; it is rejected below.
        fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return failWith(-1, errno);

    struct stat st;
    if (::fstat(fd, &st) != 0) return failWith(fd, errno);
    if (!S_ISREG(st.st_mode)) return failWith(fd, EINVAL);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return failWith(fd, errno);

    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // the whole file, however it grows
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) return failWith(fd, errno);
    // The OFD lock and flock are separate lock kinds on Linux: the write stream
    // only sees the second.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return failWith(fd, errno);
    if (error) *error = 0;
    return FileHandle{fd};
}

bool fileIsHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool held = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        // The write stream's lock: a shared flock is refused while one is exclusive.
        if (!held && ::flock(fd, LOCK_SH | LOCK_NB) != 0) held = errno == EWOULDBLOCK;
    }
    ::close(fd);
    return held;
}

} // namespace zolt
