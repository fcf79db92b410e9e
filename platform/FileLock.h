#pragma once

#include "platform/FileHandle.h"

#include <QString>

// Holding a file against other writers while the program works on its contents.
namespace zolt
{

// Opens an existing file for reading and writing and locks it against other
// writers for as long as the handle stays open (close it with fileClose).
//
// Linux has no share-deny-write mode, so the file carries two advisory locks:
// an open-file-description write lock (fcntl F_OFD_SETLK), which tools built on
// POSIX record locks respect, and an exclusive flock, which is the lock the
// program's own write stream (fileCreate) takes before it empties a file. With
// both, neither another instance of the program nor a tool that locks before
// writing can replace the contents while the file is held; programs that take
// no lock are not prevented from writing.
//
// Fails when the file cannot be opened for writing (missing, read-only, not a
// regular file) or when another holder has either lock; error then receives the
// system's error code. Nothing blocks.
FileHandle fileHold(const QString &path, int *error = nullptr);

// True when a holder (fileHold, from any process, this one included through
// another handle) has the file at path. A file that is missing or cannot be
// opened has no holder.
bool fileIsHeld(const QString &path);

} // namespace zolt
