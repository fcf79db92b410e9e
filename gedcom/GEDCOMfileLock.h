#pragma once

#include <QString>

// Holding the current GEDCOM file against other writers.

// The name of the held file; empty when none is held.
extern QString HeldGEDCOMFileName;

// Holds fileName (see zolt::fileHold), releasing any file held before. False,
// with nothing held, when the file cannot be opened for writing or another
// writer holds it; the file may still be read.
bool HoldGEDCOMFile(const QString &fileName);
// True while a file is held.
bool IsGEDCOMFileLocked();
// Closes the held file; errors of the close are ignored. Nothing when no file
// is held.
void UnlockGEDCOMFile();
