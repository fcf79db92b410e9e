#pragma once

class TMainForm;

// Gives the main window its person chooser and the windows it opens, and
// connects the commands that open them.
void InstallShellWindows(TMainForm *form);
