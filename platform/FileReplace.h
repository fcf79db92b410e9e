#pragma once

#include "platform/FileHandle.h"

#include <QString>

// Replacing a file by a new version without ever leaving it half written: the new
// version is written to a file of its own beside the target and renamed over it
// only when complete. A rename inside one folder replaces the target in one step,
// which a rename across file systems (from the temporary folder) cannot do.
namespace zolt
{

struct SiblingFile {
    QString path;
    FileHandle handle;
};

// Creates a new empty file in the folder of target, named "~", the target's name,
// random characters and ".tmp", for reading and writing. It is created exclusively
// (never an existing file, never through a symlink) and takes the permission bits
// of target when target is a file. Throws std::runtime_error with the system's
// error text when the folder refuses.
SiblingFile createSiblingFile(const QString &target);

// Forces the written data of the file to the disk. Returns 0 or the system's
// error code.
int fileSync(FileHandle h);

// Lets the disk start on the data written so far without waiting for it, so that a
// later fileSync of a large file has less left to wait for. A hint only: it reports
// nothing, and fileSync is still what makes the data safe.
void fileStartWriteback(FileHandle h);

// Deletes path. Returns 0 or the system's error code.
int fileRemove(const QString &path);

// Puts the complete file source in the place of target. When target exists, its
// current version is kept as backup first, replacing an older backup. Throws
// std::runtime_error with a text naming the file and the system's error when a
// step fails; target then still holds its current version (or, only when even
// restoring failed, that version is at backup, as the text says), and source is
// left for the caller to delete. A target that is a folder is refused.
void replaceFileKeepingBackup(const QString &source, const QString &target,
                              const QString &backup);

} // namespace zolt
