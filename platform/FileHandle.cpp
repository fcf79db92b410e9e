#include "platform/FileHandle.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt
{

namespace
{

thread_local int tLastError = 0;

int fail()
{
    tLastError = errno;
    return -1;
}

} // namespace

FileHandle fileOpenRead(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail();
    return FileHandle{fd};
}

FileHandle fileCreate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail();
        return {};
    }
    // Lock before emptying, so that a file another writer holds is left intact.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        fail();
        ::close(fd);
        return {};
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        fail();
        ::close(fd);
        return {};
    }
    return FileHandle{fd};
}

namespace
{

// Reads until count bytes are in or the file ends; readSome(at, size, done) reads once.
template <class ReadSome> qint64 readFully(void *buffer, qint64 count, ReadSome readSome)
{
    auto *p = static_cast<char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = readSome(p + done, size_t(count - done), done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail();
        }
        if (n == 0) break;
        done += n;
    }
    tLastError = 0;
    return done;
}

} // namespace

qint64 fileRead(FileHandle h, void *buffer, qint64 count)
{
    return readFully(buffer, count,
                     [fd = h.fd](char *at, size_t size, qint64) { return ::read(fd, at, size); });
}

qint64 fileReadAt(FileHandle h, void *buffer, qint64 count, qint64 offset)
{
    return readFully(buffer, count, [fd = h.fd, offset](char *at, size_t size, qint64 done) {
        return ::pread(fd, at, size, off_t(offset + done));
    });
}

qint64 fileWrite(FileHandle h, const void *buffer, qint64 count)
{
    const auto *p = static_cast<const char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::write(h.fd, p + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail();
            return done > 0 ? done : -1;
        }
        if (n == 0) { // no progress and no error: give up rather than spin
            tLastError = EIO;
            return done;
        }
        done += n;
    }
    tLastError = 0;
    return done;
}

qint64 fileSeek(FileHandle h, qint64 offset)
{
    const off_t pos = ::lseek(h.fd, off_t(offset), SEEK_SET);
    return pos < 0 ? fail() : qint64(pos);
}

qint64 fileSize(FileHandle h)
{
    struct stat st;
    return ::fstat(h.fd, &st) != 0 ? fail() : qint64(st.st_size);
}

bool fileTruncate(FileHandle h, qint64 size)
{
    int rc;
    do {
        rc = ::ftruncate(h.fd, off_t(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        fail();
        return false;
    }
    return true;
}

bool fileClose(FileHandle h)
{
    // close() is not retried after EINTR: the descriptor is gone either way.
    if (::close(h.fd) != 0) {
        fail();
        return false;
    }
    return true;
}

int lastFileError()
{
    return tLastError;
}

QString systemErrorText(int code)
{
    char buf[256];
    // GNU strerror_r may return a static text instead of filling buf.
    const char *text = ::strerror_r(code, buf, sizeof buf);
    return QString::fromLocal8Bit(text);
}

} // namespace zolt
