// The main window's command of the places list.
#include "shell/MainForm.h"

void TMainForm::EditLocationsExecute()
{
    IShellWindow *w = OpenWindow(TShellWindowKind::PlacesList);
    if (!w) return;
    if (QWidget *widget = w->Widget()) {
        widget->show();
        widget->raise();
    }
    BringToFront(w);
}
