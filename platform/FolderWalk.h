#pragma once

#include <QList>
#include <QString>

namespace zolt
{

// One entry of a folder as a search walks it.
struct FolderEntry {
    QString name;
    bool folder = false; // a real folder; a symbolic link to a folder is neither folder nor file
    bool file = false;   // a regular file or a link to one
};

// Where a folder lives: device and inode, so that a walk can tell a folder seen before.
struct FolderId {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FolderId &, const FolderId &) = default;
};
inline size_t qHash(const FolderId &id, size_t seed = 0)
{
    return ::qHash(id.device, seed) ^ ::qHash(id.inode, seed * 31 + 7);
}

// Reads a folder's entries ("." and ".." left out) and its identity. False when it
// cannot be opened (gone, no permission, no folder).
bool ReadFolder(const QString &path, QList<FolderEntry> &entries, FolderId &id);

} // namespace zolt
