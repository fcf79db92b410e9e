/*
 * Connects the two duplicate commands, which open the automatic and the manual merge window. If no
 * window or widget comes back the command ends quietly; otherwise the window is shown before it is
 * brought to the front.
 */
#include "shell/MainForm.h"

#include <QAction>
#include <QWidget>

void TMainForm::ConnectDuplicateCommands()
{
    connect(Action(QStringLiteral("EditFindDuplicates")), &QAction::triggered, this,
            &TMainForm::EditFindDuplicatesExecute);
    connect(Action(QStringLiteral("EditMergeDuplicates")), &QAction::triggered, this,
            &TMainForm::EditMergeDuplicatesExecute);
}

void TMainForm::EditFindDuplicatesExecute()
{
    IShellWindow *w = OpenWindow(TShellWindowKind::MergeAuto);
    if (!w || !w->Widget()) return;
    w->Widget()->show();
    BringToFront(w);
}

void TMainForm::EditMergeDuplicatesExecute()
{
    IShellWindow *w = OpenWindow(TShellWindowKind::MergeManual);
    if (!w || !w->Widget()) return;
    w->Widget()->show();
    BringToFront(w);
}
