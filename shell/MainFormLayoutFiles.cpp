// The Layout page's commands on layout files and the chart dialogs: each runs the
// current output window's command, then refreshes the ribbon.
#include "designer/Graph.h"
#include "shell/MainForm.h"

#include <QAction>

void TMainForm::ConnectLayoutFileCommands()
{
    const struct {
        const char *action;
        void (TGraphForm::*handler)();
    } commands[] = {{"LayoutSave", &TGraphForm::SaveLayoutExecute},
                    {"LayoutManage", &TGraphForm::ManageLayoutsExecute},
                    {"LayoutDistances", &TGraphForm::EditDistancesExecute},
                    {"LayoutLines", &TGraphForm::EditLinesExecute}};
    for (const auto &c : commands) {
        QAction *a = Action(QLatin1String(c.action));
        if (!a) continue; // the options bar that holds it is not built
        connect(a, &QAction::triggered, this, [this, handler = c.handler] {
            if (auto *g = dynamic_cast<TGraphForm *>(CurrentGraph())) (g->*handler)();
            EnableMenus(false);
        });
    }
}
