// The commands that open the box content editor: the "Edit..." entries of the blocks'
// contents menus and the Layout page's sort command.
#include "designer/Graph.h"
#include "shell/MainForm.h"

#include <QAction>

namespace
{
// Pairs each action with the block name that EditContentsByName receives. A further block needs
// only a row here, provided its action exists.
const struct {
    const char *action, *block;
} kEditCommands[] = {
    {"FormatContentsIndi1Edit", "indi"},           {"FormatContentsIndi2Edit", "indi2"},
    {"FormatContentsFamEdit", "family"},           {"FormatContentsEventEdit", "event"},
    {"FormatContentsSourceEdit", "source"},        {"FormatContentsLocationEdit", "location"},
    {"FormatContentsTaskEdit", "task"},            {"FormatContentsTOCentryEdit", "toc"},
    {"FormatContentsUserDefinedEdit", "user"},     {"FormatContentsSubheaderEdit", "subheader"},
    {"FormatContentsSubheader2Edit", "subheader2"}, {"FormatContentsSubheader3Edit", "subheader3"},
    {"FormatContentsSubheader4Edit", "subheader4"}, {"FormatContentsHeaderEdit", "header"},
    {"FormatContentsFooterEdit", "footer"},        {"FormatContentsBackgroundEdit", "background"},
};
} // namespace

void TMainForm::ConnectContentEditCommands()
{
    // Looked up when a command is triggered, not when it is connected, so it follows the window
    // that is current then. The cast gives null for any window that is not a TGraphForm.
    auto current = [this] { return dynamic_cast<TGraphForm *>(CurrentGraph()); };
    for (const auto &c : kEditCommands) {
        const QString block = QLatin1String(c.block);
        // A name without an action is passed over, and the remaining rows are still connected.
        if (QAction *a = Action(QLatin1String(c.action)))
            connect(a, &QAction::triggered, this, [this, current, block] {
                // Without a graph window nothing is edited, but the menus are refreshed all the
                // same.
                if (TGraphForm *g = current()) g->EditContentsByName(block);
                EnableMenus(false);
            });
    }
    // This one names no block and leaves the choice to ChangeContents.
    if (QAction *a = Action(QStringLiteral("FormatContentsEdit")))
        connect(a, &QAction::triggered, this, [this, current] {
            if (TGraphForm *g = current()) g->ChangeContents();
            EnableMenus(false);
        });
    if (QAction *a = Action(QStringLiteral("LayoutSortAndGroup")))
        connect(a, &QAction::triggered, this, [this, current] {
            if (TGraphForm *g = current()) g->EditSortAndGroupExecute();
            EnableMenus(false);
        });
}
