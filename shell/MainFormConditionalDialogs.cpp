// The ribbon's conditional font and frame dialogs on the current output window.
#include "designer/FormatConditional.h"
#include "designer/FormatFrameConditional.h"
#include "designer/Graph.h"
#include "shell/MainForm.h"

#include <QAction>

void TMainForm::ConnectConditionalDialogs()
{
    connect(Action(QStringLiteral("FormatFontConditional")), &QAction::triggered, this,
            &TMainForm::FormatFontConditionalExecute);
    connect(Action(QStringLiteral("FormatFrameConditional")), &QAction::triggered, this,
            &TMainForm::FormatFrameConditionalExecute);
}

namespace
{
// A hook, when set, stands in for the modal loop, and its return value counts as the dialog's
// result. FormShow runs in both cases, so callers must have set GraphForm by then.
template <typename Form> int runConditional(Form &form, const std::function<int(Form &)> &hook)
{
    form.FormShow();
    return hook ? hook(form) : form.exec();
}
} // namespace

void TMainForm::FormatFontConditionalExecute()
{
    // The target is fetched at each call; without one no dialog is made.
    TGraphForm *g = FormatTarget();
    if (!g) return;
    TFormatConditionalForm form(this);
    form.GraphForm = g;
    // Only an accepted dialog refreshes the menus.
    if (runConditional(form, FormatConditionalRunHook) == QDialog::Accepted) EnableMenus(false);
}

void TMainForm::FormatFrameConditionalExecute()
{
    TGraphForm *g = FormatTarget();
    if (!g) return;
    TFormatFrameConditionalForm form(this);
    form.GraphForm = g;
    // The form lives on the stack, so it is gone when this command returns.
    if (runConditional(form, FormatFrameConditionalRunHook) == QDialog::Accepted)
        EnableMenus(false);
}
