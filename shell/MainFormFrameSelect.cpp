// The Layout page's frame selection bar and the commands that select the blocks of the
// current output and fill them with ready-made contents.
#include "controls/LanguageTexts.h"
#include "designer/Graph.h"
#include "model/Language.h"
#include "shell/MainForm.h"
#include "shell/RibbonResize.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QToolButton>

namespace
{
// One row ties together the block name that SelectFrameByName takes, the action behind the bar's
// button, and the actions listed in that button's drop-down menu. RebuildFrameSelectPanel builds
// the bar from these rows and ConnectFrameSelectCommands wires them up. Names are resolved through
// Action() at run time, so one that finds no action is passed over without a message.
struct TFrameRow {
    const char *block;
    const char *action;
    // An initializer_list does not own its elements. The arrays behind these lists live as long as
    // the static table does, so a row must not be built in a function and returned.
    std::initializer_list<const char *> contents;
};

// In the order the bar shows them; the last three are the small buttons after the "-".
const TFrameRow kFrameRows[] = {
    {"indi",
     "FrameSelectIndi",
     {"FormatContentsIndi1Standard", "FormatContentsIndi1StandardPlusOccupation", "FormatContentsIndi1StandardPlusPhoto",
      "FormatContentsIndi1Extended", "FormatContentsIndi1Complete", "FormatContentsIndi1Edit"}},
    {"indi2",
     "FrameSelectIndi2",
     {"FormatContentsIndi2Standard", "FormatContentsIndi2StandardPlusOccupation", "FormatContentsIndi2StandardPlusPhoto",
      "FormatContentsIndi2Extended", "FormatContentsIndi2Complete", "FormatContentsIndi2Edit"}},
    {"family",
     "FrameSelectFam",
     {"FormatContentsFamNone", "FormatContentsFamStandard", "FormatContentsFamStandardPlusPhoto",
      "FormatContentsFamExtended", "FormatContentsFamComplete", "FormatContentsFamEdit"}},
    {"event", "FrameSelectEvent", {"FormatContentsEventEdit"}},
    {"source", "FrameSelectSource", {"FormatContentsSourceEdit"}},
    {"location", "FrameSelectLocation", {"FormatContentsLocationEdit"}},
    {"task", "FrameSelectTask", {"FormatContentsTaskEdit"}},
    {"toc", "FrameSelectTOCentry", {"FormatContentsTOCentryEdit"}},
    {"user", "FrameSelectUserDefined", {"FormatContentsUserDefinedEdit"}},
    {"subheader",
     "FrameSelectSubheaders",
     {"FormatContentsSubheaderNone", "FormatContentsSubheaderStandard", "FormatContentsSubheaderGenerationname",
      "FormatContentsSubheaderEdit", "FormatContentsSubheader2Edit", "FormatContentsSubheader3Edit",
      "FormatContentsSubheader4Edit"}},
    {"header",
     "FrameSelectHeader",
     {"FormatContentsHeaderNone", "FormatContentsHeaderStandard", "FormatContentsHeaderUserTitle",
      "FormatContentsHeaderSubm", "FormatContentsHeaderComplete", "FormatContentsHeaderEdit"}},
    {"background", "FrameSelectBackground", {"FormatContentsBackgroundNone", "FormatContentsBackgroundEdit"}},
    {"footer",
     "FrameSelectFooter",
     {"FormatContentsFooterNone", "FormatContentsFooterStandard", "FormatContentsFooterUserTitle",
      "FormatContentsFooterExtended", "FormatContentsFooterEdit"}},
};
// Rows 0 to 9, indi to subheader, come before the dash; rows 10 to 12, header, background and
// footer, come after it. A block inserted above the header needs this raised by one, otherwise the
// subheader row moves behind the dash and becomes small.
constexpr int kLargeRows = 10;

// Command, block and preset of the content presets.
const struct {
    // Each row becomes one call of ContentPresetByName(block, preset). The Edit commands in the
    // drop-down menus have no row here, so the loop over this table connects nothing to them.
    const char *action, *block, *preset;
} kPresets[] = {
    {"FormatContentsIndi1Standard", "indi", "STANDARD"},
    {"FormatContentsIndi1StandardPlusOccupation", "indi", "OCCUPATION"},
    {"FormatContentsIndi1StandardPlusPhoto", "indi", "PHOTO"},
    {"FormatContentsIndi1Extended", "indi", "EXTENDED"},
    {"FormatContentsIndi1Complete", "indi", "COMPLETE"},
    {"FormatContentsIndi2Standard", "indi2", "STANDARD"},
    {"FormatContentsIndi2StandardPlusOccupation", "indi2", "OCCUPATION"},
    {"FormatContentsIndi2StandardPlusPhoto", "indi2", "PHOTO"},
    {"FormatContentsIndi2Extended", "indi2", "EXTENDED"},
    {"FormatContentsIndi2Complete", "indi2", "COMPLETE"},
    {"FormatContentsFamNone", "family", "NONE"},
    {"FormatContentsFamStandard", "family", "STANDARD"},
    {"FormatContentsFamStandardPlusPhoto", "family", "PHOTO"},
    {"FormatContentsFamExtended", "family", "EXTENDED"},
    {"FormatContentsFamComplete", "family", "COMPLETE"},
    {"FormatContentsHeaderNone", "header", "NONE"},
    {"FormatContentsHeaderStandard", "header", "STANDARD"},
    {"FormatContentsHeaderUserTitle", "header", "USERTITLE"},
    {"FormatContentsHeaderSubm", "header", "SUBM"},
    {"FormatContentsHeaderComplete", "header", "COMPLETE"},
    {"FormatContentsFooterNone", "footer", "NONE"},
    {"FormatContentsFooterStandard", "footer", "STANDARD"},
    {"FormatContentsFooterUserTitle", "footer", "USERTITLE"},
    {"FormatContentsFooterExtended", "footer", "EXTENDED"},
    {"FormatContentsSubheaderNone", "subheader", "NONE"},
    {"FormatContentsSubheaderStandard", "subheader", "STANDARD"},
    {"FormatContentsSubheaderGenerationname", "subheader", "GENERATIONNAME"},
    {"FormatContentsBackgroundNone", "background", "NONE"},
};

// Yields null both for a null view and for an output that is not a graph form. The commands below
// test for that and then leave the output alone.
TGraphForm *asGraphForm(TOutputWindowView *v) { return dynamic_cast<TGraphForm *>(v); }
} // namespace

// Builds the bar from scratch out of kFrameRows. Visibility of the actions is read once, during
// this call, so the bar has to be rebuilt when a block's action is shown or hidden.
void TMainForm::RebuildFrameSelectPanel()
{
    TQuorRibbonGroup *group = Group(QStringLiteral("RibbonGroupLayoutSelectFrame"));
    if (!group) return;
    // Override cursors stack, so this call is paired with the restore at the end. The return above
    // comes before it; a return added further down would have to restore the cursor first.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer t;
    t.start();
    for (QToolButton *b : group->Buttons()) {
        // The menu is fetched before the button is removed, while the button is certain to exist.
        // deleteLater leaves the deletion to the event loop, so a menu that is still handling an
        // event survives until that is done.
        if (QMenu *m = b->menu()) m->deleteLater();
        group->RemoveButton(b);
    }
    auto addRow = [&](const TFrameRow &row, TRibbonButtonSize size) {
        QAction *select = Action(QLatin1String(row.action));
        // A hidden action gets neither a button nor a menu, so the bar shows just the blocks whose
        // commands are visible at this moment.
        if (!select || !select->isVisible()) return;
        auto *menu = new QMenu(group);
        menu->setObjectName(QLatin1String(row.action) + QStringLiteral("Menu"));
        if (QLatin1String(row.block) == QLatin1String("toc"))
            if (QAction *options = Action(QStringLiteral("LayoutOptions"))) menu->addAction(options);
        menu->addSection(GetText(5620));
        for (const char *n : row.contents)
            if (QAction *a = Action(QLatin1String(n))) menu->addAction(a);
        menu->addSection(GetText(1953));
        // The row's own action selects the four subheader blocks together, so the menu offers
        // FrameSelectSubheader1 to 4 for picking one of them. The other rows repeat their own
        // command here.
        if (QLatin1String(row.block) == QLatin1String("subheader")) {
            for (int k = 1; k <= 4; ++k)
                if (QAction *a = Action(QStringLiteral("FrameSelectSubheader%1").arg(k))) menu->addAction(a);
        } else {
            menu->addAction(select);
        }
        group->AddButton(select, size, menu, true);
    };
    for (int i = 0; i < kLargeRows; ++i) addRow(kFrameRows[i], bsLarge);
    // The dash between the block buttons and the page's own blocks.
    auto *dash = group->findChild<QAction *>(QStringLiteral("FrameSelectDash"));
    // Created on the first rebuild as a child of the group and found again by its object name, so
    // later rebuilds add the same action instead of piling up new ones. It is disabled because it
    // is a mere separator.
    if (!dash) {
        dash = new QAction(QStringLiteral("-"), group);
        dash->setObjectName(QStringLiteral("FrameSelectDash"));
        dash->setEnabled(false);
    }
    group->AddButton(dash, bsSmall);
    for (int i = kLargeRows; i < int(std::size(kFrameRows)); ++i) addRow(kFrameRows[i], bsSmall);
    if (FResize) FResize->SetGroupWidths(group);
    // No real client width equals -1. The value is reset before FormCanResize runs because the
    // group's buttons have changed although the window's width has not.
    LastClientWidth = -1;
    FormCanResize();
    QApplication::restoreOverrideCursor();
    // Milliseconds become seconds: 250 ms is logged as "RebuildFrameSelectPanel 0.25s".
    FrameSelectPanelLog = QStringLiteral("RebuildFrameSelectPanel ") + QString::number(t.elapsed() / 1000.0) + u's';
}

// Changes texts and one icon on existing actions, without rebuilding the bar. The captions come
// from the menu states, keyed by block name.
void TMainForm::ApplyFrameCaptions(const TMenuStates &s)
{
    auto caption = [&](const QString &action, const QString &block) {
        QAction *a = Action(action);
        if (!a) return;
        // value() gives an empty string for a block without an entry. The text then falls back to
        // the id in the action's Tag property, so that a caption set for an earlier state does not
        // stay behind. An action passed here therefore needs its Tag.
        const QString c = s.blockCaptions.value(block);
        a->setText(c.isEmpty() ? GetText(a->property("Tag").toInt()) : c);
    };
    caption(QStringLiteral("FrameSelectIndi2"), QStringLiteral("indi2"));
    caption(QStringLiteral("FrameSelectSubheader1"), QStringLiteral("subheader"));
    // Starts at 2 because the first block is named "subheader" without a digit and is handled
    // above.
    for (int k = 2; k <= 4; ++k) {
        const QString block = QStringLiteral("subheader%1").arg(k);
        caption(QStringLiteral("FrameSelectSubheader%1").arg(k), block);
        if (QAction *a = Action(QStringLiteral("FormatContentsSubheader%1Edit").arg(k))) {
            const QString c = s.blockCaptions.value(block);
            // The base text is fetched afresh rather than read back from the action, so repeated
            // calls do not append one suffix after another. Base "X" with the caption "Notes"
            // gives "X (Notes)".
            const QString base = GetText(3605);
            a->setText(c.isEmpty() ? base : base + QStringLiteral(" (") + c + u')');
        }
    }
    // Mirrors the icon of the format command named in the states. With an empty or unknown name it
    // shows the default picture.
    if (QAction *contents = Action(QStringLiteral("FrameContents"))) {
        QAction *selected = s.formatAction.isEmpty() ? nullptr : Action(s.formatAction);
        contents->setIcon(selected ? selected->icon() : RibbonImages.value(105));
    }
}

// Run this once, after the actions exist: connecting a lambda a second time adds a second
// connection, and each command would then run twice. The current graph is looked up at the moment
// of the click, so the connections survive a change of output.
void TMainForm::ConnectFrameSelectCommands()
{
    // Selects the blocks (the first replaces the selection, the others are added) and
    // shows the Format page.
    auto frameSelect = [this](const QStringList &blocks) {
        if (TGraphForm *g = asGraphForm(CurrentGraph()))
            for (int i = 0; i < blocks.size(); ++i) g->SelectFrameByName(blocks[i], i > 0);
        // Comes after the selection has changed and before HasTab is asked, so any change that
        // this call makes to the tabs is already in place.
        EnableMenus(false);
        if (PageFormat && Ribbon1->HasTab(PageFormat)) {
            Ribbon1->SetActivePage(PageFormat);
            LastClientWidth = -1;
        }
    };
    for (const TFrameRow &row : kFrameRows) {
        // This command selects four blocks and gets its own connection below. Connecting it here
        // as well would run two handlers per click.
        if (QLatin1String(row.block) == QLatin1String("subheader")) continue;
        const QString block = QLatin1String(row.block);
        if (QAction *a = Action(QLatin1String(row.action)))
            connect(a, &QAction::triggered, this, [frameSelect, block] { frameSelect({block}); });
    }
    if (QAction *a = Action(QStringLiteral("FrameSelectSubheaders")))
        connect(a, &QAction::triggered, this, [frameSelect] {
            // "subheader" comes first and replaces the selection; the other three are then added
            // to it.
            frameSelect({QStringLiteral("subheader"), QStringLiteral("subheader2"), QStringLiteral("subheader3"),
                         QStringLiteral("subheader4")});
        });
    for (int k = 1; k <= 4; ++k) {
        const QString block = k == 1 ? QStringLiteral("subheader") : QStringLiteral("subheader%1").arg(k);
        if (QAction *a = Action(QStringLiteral("FrameSelectSubheader%1").arg(k)))
            connect(a, &QAction::triggered, this, [frameSelect, block] { frameSelect({block}); });
    }
    if (QAction *a = Action(QStringLiteral("FrameSelectNone")))
        connect(a, &QAction::triggered, this, [this] {
            if (TGraphForm *g = asGraphForm(CurrentGraph())) g->ClearSelection();
            if (PageLayout && Ribbon1->HasTab(PageLayout)) Ribbon1->SetActivePage(PageLayout);
            EnableMenus(false);
            LastClientWidth = -1;
        });
    // Block and preset are captured by value because the handlers outlive the loop. The block is
    // passed by name, so these commands do not select it first.
    for (const auto &p : kPresets) {
        const QString block = QLatin1String(p.block), preset = QLatin1String(p.preset);
        if (QAction *a = Action(QLatin1String(p.action)))
            connect(a, &QAction::triggered, this, [this, block, preset] {
                if (TGraphForm *g = asGraphForm(CurrentGraph())) g->ContentPresetByName(block, preset);
                EnableMenus(false);
            });
    }
}
