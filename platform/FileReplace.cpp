#include "platform/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt
{
namespace
{

[[noreturn]] void fail(const QString &what, int err)
{
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(what, systemErrorText(err)).toStdString());
}

QString randomPart()
{
    return QString::number(QRandomGenerator::global()->generate() | 0x10000000u, 16);
}

bool isSpecialMode(mode_t mode)
{
    return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// The name a new version of target takes: its links followed. A name that is still
// a link after that (a loop) is refused, since replacing it would replace a link.
QString finalTarget(const QString &target)
{
    const QString real = followLinks(target);
    struct stat st;
    if (::lstat(QFile::encodeName(real).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        fail(QStringLiteral("Cannot save %1").arg(target), ELOOP);
    return real;
}

[[noreturn]] void refuseSpecial(const QString &target)
{
    throw std::runtime_error(
        QStringLiteral("Cannot save %1: it is a device, pipe or socket, not a file, and is never replaced")
            .arg(target)
            .toStdString());
}

// The data goes into the node itself: no new file, no rename, no backup.
SiblingFile openSpecial(const QString &target, const QString &real, mode_t mode)
{
    if (S_ISSOCK(mode))
        throw std::runtime_error(
            QStringLiteral("Cannot write into %1: it is a socket").arg(target).toStdString());
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of waiting.
    int fd;
    do {
        fd = ::open(QFile::encodeName(real).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(mode))
            throw std::runtime_error(
                QStringLiteral("Cannot write into %1: no program reads from it").arg(target).toStdString());
        fail(QStringLiteral("Cannot write into %1").arg(target), errno);
    }
    // Replaced by something else meanwhile: nothing is written into it. The handle
    // stays non-blocking, so that a reader that takes nothing fails the write after a
    // while (fileWrite) instead of holding the program for ever.
    struct stat st;
    const int err = ::fstat(fd, &st) != 0 ? errno : isSpecialMode(st.st_mode) ? 0 : EBUSY;
    if (err) {
        ::close(fd);
        fail(QStringLiteral("Cannot write into %1").arg(target), err);
    }
    return {QString(), FileHandle{fd}, real};
}

// A lock on a new version for as long as its writer has it open; what carries none
// was left by a writer that ended without finishing. False where the file system
// has no such locks.
bool lockNewVersion(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Deletes the files of a save that was killed: same name pattern, own, regular,
// and not locked by a writer. Our own new file is locked.
void removeStaleVersions(const QString &folder, const QString &prefix)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("~*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(prefix)) continue;
        const QStringView rest = QStringView(name).mid(prefix.size());
        if (rest.size() != 12 || !rest.endsWith(u".tmp")) continue;
        bool hex = true;
        for (QChar c : rest.first(8)) hex = hex && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
        if (!hex) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                           ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
        ::close(fd);
        if (stale) ::unlink(path.constData());
    }
}

// Makes a directory entry's change durable; a folder that refuses is left as it is,
// since the file itself is already complete.
void syncFolderOf(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Keeps the current version of target under backup. A hard link leaves target in
// place, so a failure later on cannot leave the name empty; where the file system
// has no hard links the target is renamed instead. True when it was renamed.
bool keepBackup(const QString &target, const QString &backup)
{
    const QByteArray dst = QFile::encodeName(target);
    const QByteArray bak = QFile::encodeName(backup);
    const QString refusal = QStringLiteral("Cannot keep the previous version of %1 as %2")
                                .arg(QFileInfo(target).fileName(), backup);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray link = bak + '.' + QFile::encodeName(randomPart()) + ".tmp";
        if (::link(dst.constData(), link.constData()) == 0) {
            if (::rename(link.constData(), bak.constData()) == 0) return false;
            const int err = errno;
            ::unlink(link.constData());
            fail(refusal, err);
        }
        switch (errno) {
        case EEXIST:
        case EINTR:
            continue;
        case EPERM: // no hard links here, or the system protects this file from them
        case EOPNOTSUPP:
        case ENOSYS:
        case EMLINK:
            if (::rename(dst.constData(), bak.constData()) != 0) fail(refusal, errno);
            return true;
        default:
            fail(refusal, errno);
        }
    }
    fail(refusal, EEXIST);
}

} // namespace

QString followLinks(const QString &path)
{
    QString current = path;
    for (int depth = 0; depth < 40; ++depth) {
        const QByteArray name = QFile::encodeName(current);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(name.constData(), buffer, sizeof buffer);
        if (n <= 0 || n >= qsizetype(sizeof buffer)) break;
        QString next = QFile::decodeName(QByteArray(buffer, n));
        // Not cleaned: ".." after a linked folder means that folder's parent.
        if (!next.startsWith(u'/')) next = QFileInfo(current).absolutePath() + u'/' + next;
        current = next;
    }
    return current;
}

bool isSpecialFile(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && isSpecialMode(st.st_mode);
}

SiblingFile createSiblingFile(const QString &target, SpecialTarget special)
{
    const QString real = finalTarget(target);
    const QFileInfo info(real);
    const QString folder = info.absolutePath();
    struct stat st;
    const bool exists = ::stat(QFile::encodeName(real).constData(), &st) == 0;
    if (exists && isSpecialMode(st.st_mode)) {
        if (special == SpecialTarget::Refuse) refuseSpecial(target);
        return openSpecial(target, real, st.st_mode);
    }
    const bool keepMode = exists && S_ISREG(st.st_mode);
    // A short stem keeps the name within the file system's limit.
    const QString prefix = u'~' + info.fileName().left(50) + u'.';
    const QString stem = folder + u'/' + prefix;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = stem + randomPart() + QStringLiteral(".tmp");
        const QByteArray name = QFile::encodeName(path);
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            const bool locked = lockNewVersion(fd);
            // Another save may have taken it for stale before the lock: then the
            // name no longer leads to this file.
            struct stat mine, named;
            if (locked && (::fstat(fd, &mine) != 0 || ::stat(name.constData(), &named) != 0 ||
                           mine.st_ino != named.st_ino || mine.st_dev != named.st_dev)) {
                ::close(fd);
                continue;
            }
            // The new version is as private as the old one; a refusal leaves the
            // default mode, which is no reason to fail the save.
            if (keepMode) (void)::fchmod(fd, st.st_mode & 0777);
            // Only where locks work can a missing one mean a killed save.
            if (locked) removeStaleVersions(folder, prefix);
            return {path, FileHandle{fd}, real};
        }
        if (errno == EEXIST || errno == EINTR) continue;
        fail(QStringLiteral("Cannot create a new file in %1").arg(folder), errno);
    }
    fail(QStringLiteral("Cannot create a new file in %1").arg(folder), EEXIST);
}

int replaceBySibling(const SiblingFile &file)
{
    if (file.path.isEmpty()) return 0;
    if (::rename(QFile::encodeName(file.path).constData(), QFile::encodeName(file.target).constData()) != 0)
        return errno;
    syncFolderOf(file.target);
    return 0;
}

int fileSync(FileHandle h)
{
    int rc;
    do {
        rc = ::fsync(h.fd);
    } while (rc != 0 && errno == EINTR);
    // A file that cannot be synced (EINVAL: a special file) has nothing to wait for.
    return rc == 0 || errno == EINVAL ? 0 : errno;
}

void fileStartWriteback(FileHandle h)
{
    if (h.isValid()) ::sync_file_range(h.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int fileRemove(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

bool writeFileSafely(const QString &target, const QByteArray &bytes, SpecialTarget special, QString *error)
{
    SiblingFile f;
    try {
        f = createSiblingFile(target, special);
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    int err = 0;
    for (qint64 done = 0; done < bytes.size() && !err;) {
        const qint64 n = fileWrite(f.handle, bytes.constData() + done, bytes.size() - done);
        if (n <= 0) err = n < 0 ? lastFileError() : ENOSPC;
        else done += n;
    }
    if (!err) err = fileSync(f.handle);
    if (!fileClose(f.handle) && !err) err = lastFileError();
    if (!err) err = replaceBySibling(f);
    if (err) {
        fileRemove(f.path);
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(target, systemErrorText(err));
        return false;
    }
    return true;
}

void replaceFileKeepingBackup(const QString &source, const QString &linkedTarget,
                              const QString &backupSuffix)
{
    const QString target = finalTarget(linkedTarget);
    const QString backup = target + backupSuffix;
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
    bool moved = false;
    struct stat st;
    if (::lstat(dst.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail(QStringLiteral("Cannot save %1").arg(target), EISDIR);
        if (isSpecialMode(st.st_mode)) refuseSpecial(linkedTarget);
        moved = keepBackup(target, backup);
    } else if (errno != ENOENT) {
        fail(QStringLiteral("Cannot save %1").arg(target), errno);
    }
    if (::rename(src.constData(), dst.constData()) != 0) {
        const int err = errno;
        QString text = QStringLiteral("Cannot put the new version in place of %1").arg(target);
        if (moved && ::rename(QFile::encodeName(backup).constData(), dst.constData()) != 0)
            text += QStringLiteral(" (its previous version is kept as %1)").arg(backup);
        fail(text, err);
    }
    syncFolderOf(target);
}

} // namespace zolt
