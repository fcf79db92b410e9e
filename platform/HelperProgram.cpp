/*
 * Looks for an executable file beside the program, then one folder up; the first match wins.
 */
#include "platform/HelperProgram.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zolt
{

QString FindHelperProgram(const QString &name)
{
    return FindHelperProgram(name, QCoreApplication::applicationDirPath());
}

QString FindHelperProgram(const QString &name, const QString &dir)
{
    // For dir "/b/bin" and name "x" this tries "/b/bin/x", then "/b/bin/../x", which
    // canonicalFilePath shortens to "/b/x".
    for (const QString &candidate : {dir + u'/' + name, dir + QStringLiteral("/../") + name}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) return info.canonicalFilePath();
    }
    return {};
}

} // namespace zolt
