// The main window's command that opens the sources list.
#include "shell/MainForm.h"

void TMainForm::EditSourcesExecute()
{
    if (IShellWindow *w = OpenWindow(TShellWindowKind::SourcesList)) {
        if (QWidget *widget = w->Widget()) widget->show();
        BringToFront(w);
    }
}
