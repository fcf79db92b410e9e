/*
 * Holds at most one file at a time for the whole program: handle and name are set and cleared
 * together, and the name alone tells whether one is held.
 */
#include "gedcom/GEDCOMfileLock.h"

#include "platform/FileLock.h"

QString HeldGEDCOMFileName;

namespace
{
zolt::FileHandle heldHandle;
}

bool HoldGEDCOMFile(const QString &fileName)
{
    // Runs before any check, so even an empty name gives up the earlier file.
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
    // Makes a second call return at once.
    HeldGEDCOMFileName.clear();
}
