#include "platform/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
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

SiblingFile createSiblingFile(const QString &target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st;
    const bool keepMode = ::stat(targetName.constData(), &st) == 0 && S_ISREG(st.st_mode);
    // A short stem keeps the name within the file system's limit.
    const QString stem = folder + QStringLiteral("/~") + info.fileName().left(50) + u'.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = stem + randomPart() + QStringLiteral(".tmp");
        const QByteArray name = QFile::encodeName(path);
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The new version is as private as the old one; a refusal leaves the
            // default mode, which is no reason to fail the save.
            if (keepMode) (void)::fchmod(fd, st.st_mode & 0777);
            return {path, FileHandle{fd}};
        }
        if (errno == EEXIST || errno == EINTR) continue;
        fail(QStringLiteral("Cannot create a new file in %1").arg(folder), errno);
    }
    fail(QStringLiteral("Cannot create a new file in %1").arg(folder), EEXIST);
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

void replaceFileKeepingBackup(const QString &source, const QString &target,
                              const QString &backup)
{
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(target);
    bool moved = false;
    struct stat st;
    if (::lstat(dst.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail(QStringLiteral("Cannot save %1").arg(target), EISDIR);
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
