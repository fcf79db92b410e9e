/*
 * Puts files in place by filling a new sibling and renaming it over the target, so the target name
 * leads to either the old content or the complete new one. installFileCopy and writeFileReplacing
 * differ only in how they fill the sibling and which mode they ask for; replaceWith does the rest.
 * For an undo, keepAside must run before the replacement and putBack after it.
 */
#include "platform/FileInstall.h"

#include "platform/FileReplace.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt
{

namespace
{

QString errnoText(int code)
{
    return systemErrorText(code);
}

// Writes all of bytes-producing reads into the sibling, syncs, renames; removes
// the sibling on any failure.
template <typename Fill>
bool replaceWith(const QString &target, mode_t mode, Fill fill, QString *error)
{
    SiblingFile sibling;
    try {
        // createSiblingFile reports failure by throwing; it is turned into the error text here.
        sibling = createSiblingFile(target);
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return false;
    }
    // For use only while the handle is open. The text in why is built before the call, so errno is
    // read before closing and removing can change it.
    auto failed = [&](const QString &why) {
        fileClose(sibling.handle);
        fileRemove(sibling.path);
        if (error) *error = why;
        return false;
    };
    QString why;
    if (!fill(sibling.handle, &why)) return failed(why);
    // fchmod sets the mode exactly, whatever the umask is.
    if (::fchmod(sibling.handle.fd, mode) != 0) return failed(target + QStringLiteral(": ") + errnoText(errno));
    // Synced before the rename, so that after a crash the name does not lead to data that never
    // reached the disk.
    if (const int rc = fileSync(sibling.handle)) return failed(target + QStringLiteral(": ") + errnoText(rc));
    fileClose(sibling.handle);
    if (const int rc = replaceBySibling(sibling)) {
        // The handle is already closed, so failed must not be used here: it would close the
        // descriptor a second time.
        fileRemove(sibling.path);
        if (error) *error = target + QStringLiteral(": ") + errnoText(rc);
        return false;
    }
    return true;
}

bool writeAll(FileHandle h, const char *data, qint64 size, const QString &target, QString *why)
{
    while (size > 0) {
        const qint64 n = fileWrite(h, data, size);
        // A short write is followed by another try for the rest, which brings out the error; 0
        // counts as failure, or the loop could spin.
        if (n <= 0) {
            *why = target + QStringLiteral(": ") + errnoText(lastFileError());
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    // stat follows symbolic links. A missing file gives false, so a first installation goes on to
    // copy.
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool installFileCopy(const QString &source, const QString &target, bool executable, QString *error)
{
    if (sameFile(source, target)) return true;
    const FileHandle in = fileOpenRead(source);
    if (!in.isValid()) {
        if (error) *error = source + QStringLiteral(": ") + errnoText(lastFileError());
        return false;
    }
    const bool ok = replaceWith(
        target, executable ? 0755 : 0644,
        [&](FileHandle out, QString *why) {
            char buffer[1 << 16];
            for (;;) {
                const qint64 n = fileRead(in, buffer, sizeof buffer);
                if (n < 0) {
                    *why = source + QStringLiteral(": ") + errnoText(lastFileError());
                    return false;
                }
                if (n == 0) return true;
                if (!writeAll(out, buffer, n, target, why)) return false;
            }
        },
        error);
    fileClose(in);
    return ok;
}

bool keepAside(const QString &path, const QString &aside)
{
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(aside);
    struct stat st;
    // Tested before the older aside is unlinked, so an unusable path does not cost it. lstat makes
    // a symbolic link fail the test.
    if (::lstat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    ::unlink(to.constData());
    // link refuses an existing name, hence the unlink first, and both names must be on one file
    // system.
    return ::link(from.constData(), to.constData()) == 0;
}

bool putBack(const QString &aside, const QString &path)
{
    // If both names still lead to the same inode, rename succeeds without doing anything and aside
    // remains.
    return ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) == 0;
}

bool fileDigest(const QString &path, qint64 *size, QByteArray *sha256Hex)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return false;
    *size = f.size();
    *sha256Hex = hash.result().toHex();
    return true;
}

bool writeFileReplacing(const QString &path, const QByteArray &bytes, QString *error)
{
    struct stat st;
    // An existing file's permission bits carry over, without setuid, setgid and sticky: 0100600 &
    // 0777 gives 0600.
    const mode_t mode = ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    return replaceWith(
        path, mode,
        [&](FileHandle out, QString *why) { return writeAll(out, bytes.constData(), bytes.size(), path, why); },
        error);
}

} // namespace zolt
