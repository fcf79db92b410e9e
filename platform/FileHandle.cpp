#include "platform/FileHandle.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt
{

namespace
{

thread_local int tLastError = 0;
std::atomic<int> gWriteStallLimit{10000};

// SIGPIPE held back on this thread while it lives: a write into a pipe whose reader
// has gone fails with EPIPE instead of ending the program. A signal of that write is
// taken off again; one that was waiting already stays.
class TPipeSignalHeld
{
public:
    TPipeSignalHeld()
    {
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        waiting = sigismember(&pending, SIGPIPE) == 1;
        held = ::pthread_sigmask(SIG_BLOCK, &pipe, &before) == 0;
    }
    ~TPipeSignalHeld()
    {
        if (!held) return;
        if (raised && !waiting) {
            const timespec none{0, 0};
            const int saved = errno;
            while (::sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
            }
            errno = saved;
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    TPipeSignalHeld(const TPipeSignalHeld &) = delete;
    TPipeSignalHeld &operator=(const TPipeSignalHeld &) = delete;
    bool raised = false;

private:
    sigset_t pipe, before;
    bool waiting = false, held = false;
};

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
    using Clock = std::chrono::steady_clock;
    TPipeSignalHeld pipeSignal;
    const auto *p = static_cast<const char *>(buffer);
    qint64 done = 0;
    Clock::time_point moved = Clock::now();
    while (done < count) {
        const ssize_t n = ::write(h.fd, p + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A full pipe or device: wait while the other end takes some, up to
                // the limit since it last took any.
                const auto waited =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - moved);
                const qint64 left =
                    gWriteStallLimit.load(std::memory_order_relaxed) - waited.count();
                if (left <= 0) {
                    // -1 even after some bytes: a caller that wrote on would wait again.
                    tLastError = FileErrorNothingRead;
                    return -1;
                }
                pollfd out{h.fd, POLLOUT, 0};
                if (::poll(&out, 1, int(left)) >= 0 || errno == EINTR) continue;
            }
            pipeSignal.raised = errno == EPIPE;
            fail();
            return done > 0 ? done : -1;
        }
        if (n == 0) { // no progress and no error: give up rather than spin
            tLastError = EIO;
            return done;
        }
        done += n;
        moved = Clock::now();
    }
    tLastError = 0;
    return done;
}

int fileWriteStallLimit()
{
    return gWriteStallLimit.load(std::memory_order_relaxed);
}

void setFileWriteStallLimit(int milliseconds)
{
    gWriteStallLimit.store(std::max(milliseconds, 0), std::memory_order_relaxed);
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
    if (code == FileErrorNothingRead)
        return QStringLiteral(
                   "the program at the other end has taken nothing of the data for %1 seconds")
            .arg(QString::number(fileWriteStallLimit() / 1000.0));
    char buf[256];
    // GNU strerror_r may return a static text instead of filling buf.
    const char *text = ::strerror_r(code, buf, sizeof buf);
    return QString::fromLocal8Bit(text);
}

} // namespace zolt
