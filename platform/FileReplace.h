#pragma once

#include "platform/FileHandle.h"

#include <QByteArray>
#include <QString>

// Replacing a file by a new version without ever leaving it half written: the new
// version is written to a file of its own beside the target and renamed over it
// only when complete. A rename inside one folder replaces the target in one step,
// which a rename across file systems (from the temporary folder) cannot do.
namespace zolt
{

struct SiblingFile {
    // The new file; empty when the data goes straight into a special file.
    QString path;
    FileHandle handle;
    // The file the new one takes the place of: the target with its symbolic links
    // followed, so that a link stays a link and its file gets the new version.
    QString target;
};

// What a target that is a device, FIFO or socket gets: such a node is never
// renamed or replaced. Writers that keep no backup may write into it; the others
// refuse.
enum class SpecialTarget { Refuse, WriteInto };

// Follows the symbolic links from path to the name they end at, which need not
// exist yet. A relative link is taken from the folder of the link. A loop, or
// more than 40 links, ends at the last name reached.
QString followLinks(const QString &path);

// True when path, its links followed, is a device, FIFO or socket.
bool isSpecialFile(const QString &path);

// Creates a new empty file in the folder of target (links followed), named "~",
// the target's name, random characters and ".tmp", for reading and writing. It is
// created exclusively (never an existing file, never through a symlink), takes the
// permission bits of target when target is a file, and carries a lock for as long
// as its handle is open; files of that name pattern that no writer holds are left
// from a save that was killed and are deleted. Throws std::runtime_error with the
// system's error text when the folder refuses.
//
// A target that is a device, FIFO or socket is refused, or with WriteInto opened
// for writing as it is (path stays empty, nothing is renamed later); a FIFO that
// no program reads from is refused rather than waited for, and a write into a FIFO
// or device whose reader stops taking data fails after fileWriteStallLimit().
SiblingFile createSiblingFile(const QString &target, SpecialTarget special = SpecialTarget::Refuse);

// Puts the complete and closed new file in place of its target by a rename in the
// target's folder; data written straight into a special file has nothing to move.
// Returns 0 or the system's error code; on failure the new file is still there for
// the caller to delete.
int replaceBySibling(const SiblingFile &file);

// Forces the written data of the file to the disk. Returns 0 or the system's
// error code.
int fileSync(FileHandle h);

// Lets the disk start on the data written so far without waiting for it, so that a
// later fileSync of a large file has less left to wait for. A hint only: it reports
// nothing, and fileSync is still what makes the data safe.
void fileStartWriteback(FileHandle h);

// Deletes path. Returns 0 or the system's error code.
int fileRemove(const QString &path);

// Writes bytes as the new version of target: through a new file beside it that
// replaces it when complete, or, for a device or FIFO with WriteInto, into the
// node itself. False with the reason in error.
bool writeFileSafely(const QString &target, const QByteArray &bytes, SpecialTarget special, QString *error);

// Puts the complete file source in the place of target. When target exists, its
// current version is kept as backup first (the target's name plus backupSuffix),
// replacing an older backup. A target that is a symbolic link is followed: the file
// it leads to is replaced and its backup lies beside it. Throws std::runtime_error
// with a text naming the file and the system's error when a step fails; target
// then still holds its current version (or, only when even restoring failed, that
// version is at the backup, as the text says), and source is left for the caller
// to delete. A target that is a folder, a device, a FIFO or a socket is refused.
void replaceFileKeepingBackup(const QString &source, const QString &target,
                              const QString &backupSuffix);

} // namespace zolt
