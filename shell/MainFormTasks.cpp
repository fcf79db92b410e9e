// The Start page's task list and notes list commands.
#include "shell/MainForm.h"

void TMainForm::EditTasksExecute()
{
    if (IShellWindow *w = OpenWindow(TShellWindowKind::TaskList)) {
        if (QWidget *widget = w->Widget()) widget->show();
        BringToFront(w);
    }
}

void TMainForm::EditNotesExecute()
{
    if (IShellWindow *w = OpenWindow(TShellWindowKind::NotesList)) {
        if (QWidget *widget = w->Widget()) widget->show();
        BringToFront(w);
    }
}
