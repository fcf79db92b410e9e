#pragma once

#include <QString>

class QFile;

// Opening a picture or other data file that may name anything: only a regular
// file is opened (a symbolic link to one is fine). A pipe, a device or a folder
// is refused without blocking on it, since opening a pipe for reading waits for
// a writer and a device may never end.
namespace zolt
{

// Opens path for reading into file (which takes the descriptor and closes it).
// False with a reason for the log when it is no regular file, cannot be opened
// or is larger than maxSize bytes.
bool OpenRegularFile(const QString &path, qint64 maxSize, QFile &file, QString *reason);

} // namespace zolt
