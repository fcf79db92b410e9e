#pragma once

#include <QByteArray>
#include <QString>

// Putting program files into place: a copy is made beside the target and renamed
// over it, so a running program is replaced, never written into.
namespace zolt
{

// True when both names lead to the same file (device and inode).
bool sameFile(const QString &a, const QString &b);

// Copies source to target through a new file beside target that is synced and
// renamed over it. executable gives the copy mode 0755, else 0644. A source that
// is target itself succeeds without copying. False with a reason on failure; the
// old target is then untouched.
bool installFileCopy(const QString &source, const QString &target, bool executable, QString *error);

// Keeps the file at path under the name aside as well (a hard link: nothing is
// copied, and a later replacement of path leaves it), so that the replacement can
// be undone. An older aside is replaced. False when path is no file or the link
// cannot be made.
bool keepAside(const QString &path, const QString &aside);
// Renames aside back over path; false with nothing changed when it cannot.
bool putBack(const QString &aside, const QString &path);

// Size and SHA-256 (lower-case hex) of a file; false when it cannot be read.
bool fileDigest(const QString &path, qint64 *size, QByteArray *sha256Hex);

// Writes bytes to path through a new file beside it, synced and renamed over it.
bool writeFileReplacing(const QString &path, const QByteArray &bytes, QString *error);

} // namespace zolt
