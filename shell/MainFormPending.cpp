#include "shell/MainForm.h"

// Ribbon bars of the Layout and Format pages that come later; each does nothing until then.

void TMainForm::RebuildFrameSelectPanel() {}
