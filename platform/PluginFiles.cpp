/*
 * Reads a file's bytes under ownership and change checks, and writes bytes out again as a private
 * copy. ReadCheckedFile goes from a folder descriptor down to a file descriptor, so its final
 * checks and the read concern one opened object, not a path that may come to name another.
 * WritePrivateCopy makes a new folder for each call, and RemovePrivateCopy undoes that from the
 * returned path alone. The functions share no state; a failure comes back as false or an empty
 * path, with the optional reason filled in.
 */
#include "platform/PluginFiles.h"

#include <QDir>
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
bool fail(QString *reason, const QString &text)
{
    if (reason) *reason = text;
    return false;
}

// Takes errno as it stands, so it has to run right after the failed call, before any cleanup that
// makes system calls of its own.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Closes the descriptor on whichever return is taken; -1 means none was opened. Not to be copied,
// as both copies would close the same number.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool trustedOwner(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}
} // namespace

bool ReadCheckedFile(const QString &folder, const QString &name, qint64 maxSize, QByteArray &bytes, QString *reason)
{
    // Emptied first, so a refusal never leaves the caller's earlier contents looking like a
    // result.
    bytes.clear();
    // The name must be a single component: with a slash or ".." openat would leave the folder that
    // is checked below.
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return fail(reason, QStringLiteral("not a plain file name"));
    Fd dir;
    dir.fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) return fail(reason, QStringLiteral("folder cannot be opened: ") + errnoText());
    struct stat ds {};
    if (::fstat(dir.fd, &ds) != 0) return fail(reason, QStringLiteral("folder cannot be read: ") + errnoText());
    if (!trustedOwner(ds.st_uid)) return fail(reason, QStringLiteral("folder belongs to another user"));
    // Whoever can write to the folder can rename or replace its entries, whatever the mode of the
    // file itself.
    if (ds.st_mode & (S_IWGRP | S_IWOTH)) return fail(reason, QStringLiteral("folder is writable by others"));

    const QByteArray fileName = QFile::encodeName(name);
    struct stat ls {};
    // Looks at the entry itself, not at a link's target, and before opening it, since opening a
    // device can have effects. The device and inode are kept to recognise the file afterwards.
    if (::fstatat(dir.fd, fileName.constData(), &ls, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(reason, QStringLiteral("file cannot be read: ") + errnoText());
    if (S_ISLNK(ls.st_mode)) return fail(reason, QStringLiteral("symbolic link"));
    if (!S_ISREG(ls.st_mode)) return fail(reason, QStringLiteral("not a regular file"));

    // The checks that count are made on the descriptor the bytes come from.
    Fd file;
    // The entry may have changed since the look above: O_NOFOLLOW fails on a link put there, and
    // O_NONBLOCK keeps a pipe from stalling the open.
    file.fd = ::openat(dir.fd, fileName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) return fail(reason, QStringLiteral("file cannot be opened: ") + errnoText());
    struct stat fs {};
    if (::fstat(file.fd, &fs) != 0) return fail(reason, QStringLiteral("file cannot be read: ") + errnoText());
    if (!S_ISREG(fs.st_mode) || fs.st_dev != ls.st_dev || fs.st_ino != ls.st_ino)
        return fail(reason, QStringLiteral("file was replaced while it was checked"));
    if (!trustedOwner(fs.st_uid)) return fail(reason, QStringLiteral("file belongs to another user"));
    if (fs.st_mode & (S_IWGRP | S_IWOTH)) return fail(reason, QStringLiteral("file is writable by others"));
    if (fs.st_size > maxSize) return fail(reason, QStringLiteral("file is larger than %1 bytes").arg(maxSize));

    QByteArray data(qsizetype(fs.st_size), Qt::Uninitialized);
    qint64 done = 0;
    // read may return less than asked for, so each turn continues at done. The buffer starts
    // uninitialised, but it reaches the caller only once all of it is filled.
    while (done < fs.st_size) {
        const ssize_t n = ::read(file.fd, data.data() + done, size_t(fs.st_size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(reason, QStringLiteral("file cannot be read: ") + errnoText());
        if (n == 0) return fail(reason, QStringLiteral("file became shorter while it was read"));
        done += n;
    }
    char extra;
    ssize_t more;
    // At the expected size the next read must report end of file, which is 0; anything else
    // refuses the file.
    do more = ::read(file.fd, &extra, 1);
    while (more < 0 && errno == EINTR);
    if (more != 0) return fail(reason, QStringLiteral("file grew while it was read"));
    bytes = std::move(data);
    return true;
}

QString WritePrivateCopy(const QString &root, const QString &name, const QByteArray &bytes, QString *reason)
{
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..") {
        fail(reason, QStringLiteral("not a plain file name"));
        return {};
    }
    if (!QDir().mkpath(root)) {
        fail(reason, QStringLiteral("cache folder cannot be made: ") + root);
        return {};
    }
    // mkdtemp writes the chosen name over the X characters, so from then on templ holds the real
    // folder name.
    QByteArray templ = QFile::encodeName(QDir(root).filePath(QStringLiteral("load-XXXXXX")));
    if (!::mkdtemp(templ.data())) { // mode 0700
        fail(reason, QStringLiteral("private folder cannot be made: ") + errnoText());
        return {};
    }
    const QString folder = QFile::decodeName(templ);
    const QString path = folder + u'/' + name;
    Fd out;
    // O_EXCL insists on creating the file, so nothing that already exists is opened or
    // overwritten.
    out.fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (out.fd < 0) {
        fail(reason, QStringLiteral("private copy cannot be made: ") + errnoText());
        ::rmdir(templ.constData());
        return {};
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(out.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(reason, QStringLiteral("private copy cannot be written: ") + errnoText());
            // The descriptor is still open here; unlinking an open file is allowed, and out closes
            // it on return.
            RemovePrivateCopy(path);
            return {};
        }
        done += n;
    }
    // Brings out write errors the system has put off, before the path is handed to the caller.
    if (::fsync(out.fd) != 0) {
        fail(reason, QStringLiteral("private copy cannot be written: ") + errnoText());
        RemovePrivateCopy(path);
        return {};
    }
    return path;
}

// For "/c/load-Ab12Cd/x.so" this unlinks the file, then removes "/c/load-Ab12Cd". The file has to
// go first because rmdir takes only an empty folder; a folder holding anything else stays.
void RemovePrivateCopy(const QString &path)
{
    if (path.isEmpty()) return;
    const QByteArray p = QFile::encodeName(path);
    ::unlink(p.constData());
    const qsizetype slash = p.lastIndexOf('/');
    if (slash > 0) ::rmdir(p.left(slash).constData());
}

} // namespace zolt
