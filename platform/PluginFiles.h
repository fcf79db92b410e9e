#pragma once

#include <QByteArray>
#include <QString>

// Files of plug-ins: read only when nobody but the user (or root) can have
// put them there, and loaded from a private copy of exactly the bytes read.
namespace zolt
{

// Reads folder/name through one descriptor. Refused, with a reason for the
// log: a folder that someone other than its owner can write to or that
// belongs to neither this user (effective uid) nor root; anything but a
// regular file (a symbolic link included); a file owned by someone else, or
// writable by group or others; a file larger than maxSize or one that
// changes while it is read.
bool ReadCheckedFile(const QString &folder, const QString &name, qint64 maxSize, QByteArray &bytes,
                     QString *reason);

// Writes bytes into a new file "name" inside a fresh folder (mode 0700) made
// below root, exclusively and synced; returns the file's path, or an empty
// text and a reason. RemovePrivateCopy deletes the file and its folder.
QString WritePrivateCopy(const QString &root, const QString &name, const QByteArray &bytes, QString *reason);
void RemovePrivateCopy(const QString &path);

} // namespace zolt
