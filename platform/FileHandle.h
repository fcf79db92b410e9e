#pragma once

#include <QString>
#include <QtGlobal>

// Files by operating-system handle: the few calls the buffered file streams need.
// Every call reports failure as -1 (or false) and leaves the system's error code
// for lastFileError(); nothing throws.
namespace zolt
{

struct FileHandle {
    int fd = -1;
    bool isValid() const { return fd >= 0; }
};

// Opens an existing file for reading.
FileHandle fileOpenRead(const QString &path);
// Creates a file for reading and writing, replacing an existing one. Fails, without
// touching the file, while another writer holds it (an exclusive advisory lock,
// which the handle keeps until it is closed).
FileHandle fileCreate(const QString &path);
// Reads up to count bytes at the current position; fewer only at the end of the
// file. Returns the bytes read or -1.
qint64 fileRead(FileHandle h, void *buffer, qint64 count);
// Reads up to count bytes from offset on, leaving the position alone; fewer only at
// the end of the file. Several threads may read one handle so at once.
qint64 fileReadAt(FileHandle h, void *buffer, qint64 count, qint64 offset);
// Writes count bytes at the current position. Returns the bytes written (fewer than
// count only when the system refused the rest, see lastFileError) or -1. A pipe or
// device opened without blocking that takes nothing for fileWriteStallLimit() fails
// the call (-1, FileErrorNothingRead, whatever went before); a pipe whose reader has
// gone fails with EPIPE, and no signal ends the program.
qint64 fileWrite(FileHandle h, const void *buffer, qint64 count);
// How long a write waits for the program at the other end of a pipe or device to
// take some of the data: 10 seconds unless set (in milliseconds).
int fileWriteStallLimit();
void setFileWriteStallLimit(int milliseconds);
// The error of a write the other end took nothing of for that long; no system code.
constexpr int FileErrorNothingRead = 0x10001;
// Sets the position to offset from the start; returns it, or -1.
qint64 fileSeek(FileHandle h, qint64 offset);
qint64 fileSize(FileHandle h);
// Makes size the end of the file.
bool fileTruncate(FileHandle h, qint64 size);
bool fileClose(FileHandle h);

// The system's error code of the last failed call on this thread.
int lastFileError();
// The system's text for an error code (or for FileErrorNothingRead).
QString systemErrorText(int code);

} // namespace zolt
