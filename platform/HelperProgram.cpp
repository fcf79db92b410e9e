#include "platform/HelperProgram.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zolt
{

QString FindHelperProgram(const QString &name)
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {dir + u'/' + name, dir + QStringLiteral("/../") + name}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) return info.canonicalFilePath();
    }
    return {};
}

} // namespace zolt
