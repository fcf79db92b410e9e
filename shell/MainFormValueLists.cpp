// The Start page's value-list commands.
#include "shell/MainForm.h"

#include <QAction>
#include <QWidget>

namespace
{
// The actions in the order of the edit modes (1 surnames ... 12 marriage types).
const char *const kValueListActions[] = {
    "EditLastNames",  "EditFirstNames",  "EditOccupations", "EditReligions",    "EditNationalities", "EditEducation",
    "EditTitles",     "EditIslands",     "EditDeathCauses", "EditEventTypes",   "EditWitnessRoles",  "EditMarriageTypes",
};
} // namespace

void TMainForm::EditValueListExecute(int mode)
{
    if (mode < 1 || mode > 12) return;
    const TShellWindowKind kind = ValueListKind(mode);
    if (IShellWindow *w = Window(kind)) {
        // The islands come up at once; the others when the command has finished.
        if (QWidget *widget = w->Widget(); widget && kind == TShellWindowKind::IslandsList) {
            widget->show();
            widget->raise();
            widget->activateWindow();
        } else {
            BringToFront(w);
        }
        return;
    }
    // Made and set to its mode, which shows it.
    OpenWindow(kind);
}

void TMainForm::ConnectValueListActions()
{
    for (int mode = 1; mode <= 12; ++mode)
        if (QAction *a = Action(QLatin1String(kValueListActions[mode - 1])))
            connect(a, &QAction::triggered, this, [this, mode] { EditValueListExecute(mode); });
}
