#include "gedcom/GEDCOMfileLock.h"

#include "platform/FileLock.h"

QString HeldGEDCOMFileName;

namespace
{
zolt::FileHandle heldHandle;
}

bool HoldGEDCOMFile(const QString &fileName)
{
    UnlockGEDCOMFile();
    if (fileName.isEmpty()) return false;
    const zolt::FileHandle h = zolt::fileHold(fileName);
    if (!h.isValid()) return false;
    heldHandle = h;
    HeldGEDCOMFileName = fileName;
    return true;
}

bool IsGEDCOMFileLocked()
{
    return !HeldGEDCOMFileName.isEmpty();
}

void UnlockGEDCOMFile()
{
    if (!IsGEDCOMFileLocked()) return;
    if (heldHandle.isValid()) zolt::fileClose(heldHandle);
    heldHandle = {};
    HeldGEDCOMFileName.clear();
}

void StripXref(QString &text)
{
    text = text.trimmed();
    if (text.startsWith(u'@')) text.remove(0, 1);
    if (text.endsWith(u'@')) text.chop(1);
}

void StripXrefInPlace(QByteArray &text)
{
    if (text.startsWith('@')) text.remove(0, 1);
    if (text.endsWith('@')) text.chop(1);
}

QByteArray XrefKey(QStringView value)
{
    QString id = value.toString();
    StripXref(id);
    return id.trimmed().toUtf8();
}
