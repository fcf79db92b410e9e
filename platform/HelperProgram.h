#pragma once

#include <QString>

// The program's own helper programs (zolt-metafile, zolt-pluginprobe) live
// beside the program, in an installation as in the build tree; tests and
// benchmarks of the build tree run one folder further down.
namespace zolt
{

// The helper's canonical path, or an empty text when it is in neither place.
QString FindHelperProgram(const QString &name);
// The same for a program in programFolder.
QString FindHelperProgram(const QString &name, const QString &programFolder);

} // namespace zolt
