/*
 * Holds one pointer to the installed main window, not owned; the lookups answer nil while none is
 * set.
 */
#include "controls/MainWindow.h"

namespace
{
IMainWindow *installed = nullptr;
} // namespace

IMainWindow *MainWindow()
{
    return installed;
}

void SetMainWindow(IMainWindow *window)
{
    installed = window;
}

QWidget *MainWindowWidget()
{
    return installed ? installed->Widget() : nullptr;
}

IShellWindow *ShellWindow(TShellWindowKind kind)
{
    return installed ? installed->Window(kind) : nullptr;
}
