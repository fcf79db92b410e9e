#include "designer/Graph.h"

// Output window commands whose windows come later; each does nothing until then.

void TGraphForm::JumpToSection(int sectionno) { Q_UNUSED(sectionno); }
