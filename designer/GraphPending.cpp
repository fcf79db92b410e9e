#include "designer/Graph.h"

// Output window commands whose windows come later; each does nothing until then.

void TGraphForm::ClearSelection() {}

void TGraphForm::SetPanels() {}

void TGraphForm::EditGenerationLimitsExecute() {}

void TGraphForm::LayoutBookChaptersExecute() {}
