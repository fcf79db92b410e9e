#pragma once

#include <QString>

// The main window's settings: read once while it is made, written once when it closes.

// Reads every setting into the values in memory (ShellSettings.h and the
// units that hold the others), the saved queries and the task checks.
void LoadSettings();
// Fills WindowDimensions from the section "Windows"; entries whose left value
// is no integer are dropped.
void LoadWindowDimensions();
// Writes every setting in the order of the close, the last file first. Nothing is written after
// HANDSOFF or a silent installation. The result is the first failed write
// (file and reason), empty when all went well.
QString SaveSettings();
// Remembers the open tree for the next start (not after HANDSOFF or a silent installation).
void SaveLastGedcomFile(const QString &fileName);
