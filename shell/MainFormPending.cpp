#include "shell/MainForm.h"

// Ribbon bars of the Layout and Format pages that come later; each does nothing until then.

void TMainForm::RebuildLayoutOptionPanel() {}

void TMainForm::RebuildLayoutGallery(const QString &section) { Q_UNUSED(section); }

void TMainForm::LayoutPageSizeA4Execute() {}
