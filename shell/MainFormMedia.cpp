// The Start page's media list command.
#include "shell/MainForm.h"

void TMainForm::EditMediaExecute()
{
    if (IShellWindow *w = OpenWindow(TShellWindowKind::MediaList)) {
        if (QWidget *widget = w->Widget()) widget->show();
        BringToFront(w);
    }
}
