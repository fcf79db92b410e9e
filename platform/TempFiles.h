#pragma once

#include <QString>

// The user's private temporary folder and unique files inside it.
namespace zolt
{

// A folder only this user can enter, with a trailing "/": "zolt-<uid>" under
// QDir::tempPath(), made with mode 0700. When that name is taken by something
// that is not our own plain folder (another user's folder, a symlink), a fresh
// private folder is made instead. Throws std::runtime_error with the system's
// error text when no folder can be had.
QString userTempDir();

// Creates a new empty file, named prefix + random characters + ".tmp", in
// userTempDir() exclusively (never opens an existing file) and returns its
// path. Throws std::runtime_error with the system's error text on failure.
QString createTempFile(const QString &prefix = QStringLiteral("~"));

} // namespace zolt
