// The main window's output commands: charts from the ribbon in output windows, and the
// Layout page's print and save commands on the current output window.
#include "designer/Graph.h"
#include "designer/ListWizard.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "model/ShellSettings.h"
#include "shell/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

namespace
{
// The output commands with their graph types.
struct OutputCommand {
    const char *name;
    // Stored as an int in the action's "GraphType" property and passed to AddGraph when the action
    // is triggered.
    TGraphType graphtype;
};
// Each name becomes the action's object name and its key in FActions, and OutputActionTextId turns
// it into the text id of the caption. A new row therefore needs a text id there too.
const OutputCommand kOutputCommands[] = {
    {"ChartAncestors", gtAncestors},
    {"ChartAncestorsPage", gtAncestorsPage},
    {"ChartAncestorsFan", gtAncestorsFan},
    {"ChartDescendants", gtDescendants},
    {"ChartHourglass", gtAncestorsAndDescendants},
    {"ChartHourglassSingleFamily", gtSingleFamily},
    {"ChartHourglassAllRelatives", gtFullFamily},
    {"ChartCousins", gtCousins},
    {"ReportAncestors", gtAncestorsList},
    {"ReportAhnentafel", gtAhnentafel},
    {"ReportAncestorsTOL", gtTopOfLineList},
    {"ReportDescendants", gtDescendantsList},
    {"ReportDescendantsOutline", gtDescendantsOutline},
    {"ReportRegister", gtRegister},
    {"ReportListOfPersons", gtIndiList},
    {"ReportPersonalRecordSheet", gtIndiPages},
    {"ReportListOfFamilies", gtFamilyList},
    {"ReportFamilyGroupSheets", gtFamilyGroupSheets},
    {"ReportFamilyBook", gtFamilyGrouplist},
    {"ReportListOfRelatives", gtRelativesList},
    {"ReportEvents", gtEvents},
    {"ReportBirthdays", gtBirthdaylist},
    {"ReportLocations", gtLocations},
    {"ReportSources", gtSources},
    {"ReportTasks", gtTasks},
    {"BookOfAncestors", gtBookOfAncestors},
    {"BookOfDescendants", gtBookOfDescendants},
    {"BookOfPersons", gtBookOfPersons},
};

// Gives null for a null view as well as for a view that is not a TGraphForm, so callers need one
// test for both.
TGraphForm *graphForm(TOutputWindowView *v) { return dynamic_cast<TGraphForm *>(v); }

// Milliseconds as seconds for the log: 1250 ms gives "1.25s".
QString secs(const QElapsedTimer &t) { return QString::number(double(t.elapsed()) / 1000.0) + u's'; }

} // namespace

// Needs the actions of CreateActions and the buttons of BuildRibbon, since it connects the former
// by name and fills the menu of the orientation button. The handlers look up the current output
// window when they are triggered, not when they are connected.
void TMainForm::ConnectOutputCommands()
{
    // The output commands; the galleries of the Start page's menus hold them.
    const char *const buttons[] = {"OutputChart", "OutputList", "OutputBook"};
    for (const auto &c : kOutputCommands) {
        const QString name = QLatin1String(c.name);
        auto *a = new QAction(this);
        a->setObjectName(name);
        const int tag = OutputActionTextId(name);
        a->setProperty("Tag", tag);
        a->setText(GetText(tag));
        FActions.insert(name, a);
        const int gt = int(c.graphtype);
        a->setProperty("GraphType", gt);
        connect(a, &QAction::triggered, this, [this, gt] { AddGraph(gt); });
    }
    // Comes after the loop, because the galleries are to hold the actions that the loop has just
    // registered.
    BuildOutputGalleries();
    const char *const wizards[] = {"OutputChartWizard", "OutputListWizard", "OutputBookWizard"};
    for (int m = 0; m < 3; ++m) {
        // The wizard entry and the split button's face run the wizard; the arrow opens
        // the menu.
        connect(Action(QLatin1String(wizards[m])), &QAction::triggered, this, [this, m] { RunListWizard(m); });
        // The arrays wizards and buttons run in parallel, and their index is also the category
        // given to RunListWizard. Changing the order in one of them alone would open the wrong
        // kind of wizard.
        connect(Action(QLatin1String(buttons[m])), &QAction::triggered, this, [this, m] { RunListWizard(m); });
    }
    // The event list asks for its events and persons in the generation limits dialog.
    if (!GenerationLimits) FNotYet.insert(QStringLiteral("ReportEvents"));

    // Re-opening a bookmark, and bookmarking the output in view.
    AddGraphFromBookmark = [this](const TBookmark &bookmark) { OpenBookmarkInGraphForm(bookmark); };
    connect(Action(QStringLiteral("LayoutAddBookmark")), &QAction::triggered, this, [this] {
        // Without an output window in view the command does nothing.
        if (TGraphForm *g = graphForm(CurrentGraph())) AddBookmark(g->GraphOutput);
    });

    // Connects an action to a TGraphForm method without arguments. EnableMenus runs even when
    // there is no output window, so that a checkable action which toggled itself is brought back
    // in line with the real state.
    auto onGraph = [this](const char *action, void (TGraphForm::*handler)()) {
        connect(Action(QLatin1String(action)), &QAction::triggered, this, [this, handler] {
            if (TGraphForm *g = graphForm(CurrentGraph())) (g->*handler)();
            EnableMenus(false);
        });
    };
    onGraph("LayoutPrint", &TGraphForm::PrintExecute);
    onGraph("LayoutExportToWord", &TGraphForm::SaveToWordExecute);
    connect(Action(QStringLiteral("LayoutExportToPDF")), &QAction::triggered, this, &TMainForm::LayoutExportToPDFExecute);
    connect(Action(QStringLiteral("LayoutExportToFile")), &QAction::triggered, this, [this] {
        if (TGraphForm *g = graphForm(CurrentGraph())) g->SavePrintoutExecute();
        EnableMenus(false);
    });
    // Both book commands open the composer; a plain output becomes a book first.
    for (const char *n : {"LayoutBookChapters", "LayoutBookConvert"})
        connect(Action(QLatin1String(n)), &QAction::triggered, this, [this] {
            if (TGraphForm *g = graphForm(CurrentGraph())) g->LayoutBookChaptersExecute();
            EnableMenus(false);
        });
    onGraph("LayoutBordersShow", &TGraphForm::PreviewShowBorders);
    connect(Action(QStringLiteral("LayoutOptions")), &QAction::triggered, this, [this] {
        if (TGraphForm *g = graphForm(CurrentGraph())) g->EditGenerationLimitsExecute();
        EnableMenus(false);
    });

    // Orientation: portrait and landscape in the orientation button's menu.
    QMenu *orientation = FButtons.value(QStringLiteral("LayoutPageOrientation"))
                             ? FButtons.value(QStringLiteral("LayoutPageOrientation"))->menu()
                             : nullptr;
    // The tag is the text id of the caption as well as the "Tag" property.
    const struct {
        const char *name;
        int tag;
        void (TGraphForm::*handler)();
    } orient[] = {{"LayoutPagePortrait", 3972, &TGraphForm::PagePortrait},
                  {"LayoutPageLandscape", 3973, &TGraphForm::PageLandscape}};
    for (const auto &o : orient) {
        auto *a = new QAction(this);
        a->setObjectName(QLatin1String(o.name));
        a->setProperty("Tag", o.tag);
        a->setText(GetText(o.tag));
        a->setCheckable(true);
        // Must happen before onGraph below, which looks the action up by its name.
        FActions.insert(QLatin1String(o.name), a);
        // Without the button or its menu the two actions still exist and work, they are just not
        // listed there.
        if (orientation) orientation->addAction(a);
        onGraph(o.name, o.handler);
    }
    // A click on the face of the button opens the same menu as its arrow.
    connect(Action(QStringLiteral("LayoutPageOrientation")), &QAction::triggered, this, [this] {
        if (QToolButton *b = FButtons.value(QStringLiteral("LayoutPageOrientation"))) b->showMenu();
    });

    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        // Qt also sends this signal with null, when no window is active any more.
        // LastActiveGraphForm then keeps its value.
        if (!sub) return;
        for (TOutputWindowView *g : GraphList)
            if (g->Widget() == sub->widget()) {
                LastActiveGraphForm = g;
                EnableMenus(false);
            }
    });
}

// The callbacks that let the wizard use the main window without knowing its class. The lambdas
// capture this, so the services must not be used after the main window is gone.
TListWizardServices TMainForm::ListWizardServices()
{
    TListWizardServices services;
    services.picture = [this](int graphtype, int size) { return OutputKindPicture(graphtype, size); };
    services.choose = SelectIndividual;
    services.layoutFolder = LayoutFolder();
    services.action = [this](const QString &name) { return Action(name); };
    services.message = [this](const QString &text, const QString &caption) {
        // Tested at the time of the call, so a prompt that is set after the services were made is
        // still used.
        if (Prompts.message) Prompts.message(text, caption);
    };
    return services;
}

// Runs the wizard modally and puts the output window it made, if there is one, into the MDI area.
// The wizard itself lives on the stack and ends with this method, while the form passes to its MDI
// window in AddGraphWindow.
void TMainForm::RunListWizard(int category)
{
    if (!CurrentTree()) return;
    TListWizardForm wizard(ListWizardServices());
    wizard.category = TListWizardCategory(category);
    wizard.RunModal();
    TGraphForm *form = wizard.graphform;
    // Null means that the wizard ended without an output.
    if (!form) return;
    form->Desktop = Desktop.get();
    AddGraphWindow(form);
    form->setFocus();
    PostMessageBringToFront(form);
}

void TMainForm::OutputChartWizardExecute() { RunListWizard(charts); }

void TMainForm::OutputListWizardExecute() { RunListWizard(reports); }

void TMainForm::OutputBookWizardExecute() { RunListWizard(books); }

// Makes an output of the given graph type in a new window: ask for persons and events, create the
// output, load its layouts, show the window, then build. Returns null when no tree is open, when
// the selection is not completed or when no output can be created.
TOutputWindowView *TMainForm::AddGraph(int graphType)
{
    TFamTree *tree = CurrentTree();
    if (!tree) return nullptr;
    QList<TIndividual *> persons;
    TEventCodeSet codes;
    // Asked before the timer and the wait cursor start, so the user's time for choosing is not
    // part of the logged total.
    if (!SelectOutputParameters(graphType, persons, codes)) return nullptr;
    QElapsedTimer total;
    total.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Created ahead of the output, because its Log takes the timing lines from the first step on.
    auto *form = new TGraphForm;
    form->Log.append(QStringLiteral("AddGraph started."));
    form->Log.append(QStringLiteral("CreateGraphOutput"));
    QElapsedTimer step;
    step.start();
    TIndividuals list;
    for (TIndividual *p : persons) list.append(p);
    std::unique_ptr<TGraphOutput> out = CreateGraphOutput(TGraphType(graphType), &list, codes, nullptr);
    form->Log.append(QStringLiteral("CreateGraphOutput done. ") + secs(step));
    if (!out) {
        // Override cursors are stacked, so this exit needs its own restore. It comes before the
        // message, which would otherwise show under the wait cursor.
        QApplication::restoreOverrideCursor();
        // The form has no MDI window yet that would own it, so it is deleted by hand.
        delete form;
        Prompts.message(GetText(36605), GetText(36602));
        return nullptr;
    }
    form->SetGraphOutput(std::move(out));
    // The move has emptied out; from here on the output is reached through the form.
    TGraphOutput *o = form->GraphOutput;
    form->SetContentCaptions(o);
    form->Log.append(QStringLiteral("LoadLayout"));
    step.restart();
    // Loaded first as the base, so that an output without a default layout of the user still has a
    // complete one.
    o->LoadLayout(QStringLiteral("Standard"), QString());
    // The user's default layout over the standard one, by graph type; a book's
    // sections each by their own.
    auto loadDefault = [&](TGraphOutput *target, int type) {
        // Types 1 to 9 take the chart default and 10 to 34 the report default. Type 12 loads
        // DefaultReportLayout, for example, while type 35 gets an empty name and stays with the
        // standard layout.
        const QString def = type >= 1 && type <= 9 ? DefaultChartLayout
                            : type >= 10 && type <= 34 ? DefaultReportLayout
                                                       : QString();
        if (!def.isEmpty() && def != u"Standard") target->LoadLayout(def, LayoutFolder());
    };
    if (auto *book = dynamic_cast<TGraphBookBase *>(o)) {
        // Goes by the graph type of each section, so a chart and a report within one book can get
        // different defaults.
        for (int i = 0; i < book->SectionCount(); ++i)
            if (TGraphOutput *s = book->Section(i)) loadDefault(s, int(s->graphtype));
    } else {
        loadDefault(o, graphType);
    }
    form->Log.append(QStringLiteral("LoadLayout done. ") + secs(step));
    form->Desktop = Desktop.get();
    AddGraphWindow(form);
    form->Log.append(QStringLiteral("AddGraph done. Total=") + secs(total));
    // Built after the window is shown; OpenBookmarkInGraphForm does it the other way round.
    form->RunBuilder(false);
    form->setFocus();
    // Brought up once the events of its showing are through, so that it ends on top.
    PostMessageBringToFront(form);
    QApplication::restoreOverrideCursor();
    return form;
}

void TMainForm::ReportOFBExecute()
{
    AddGraph(gtFamilyGrouplist);
}

// The output a bookmark describes, again, in a new output window.
TOutputWindowView *TMainForm::OpenBookmarkInGraphForm(const TBookmark &bookmark)
{
    if (!CurrentTree()) return nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // No layouts are loaded in this method, unlike in AddGraph: the output is shown as the
    // bookmark yields it.
    std::unique_ptr<TGraphOutput> out = CreateOutputFromBookmark(bookmark);
    if (!out) {
        // A bookmark of a kind this version cannot make, or a broken one.
        QApplication::restoreOverrideCursor();
        Prompts.message(GetText(36605) + bookmark.caption, GetText(36602));
        return nullptr;
    }
    auto *form = new TGraphForm;
    form->Desktop = Desktop.get();
    form->SetGraphOutput(std::move(out));
    form->SetContentCaptions(form->GraphOutput);
    form->RunBuilder(false);
    QMdiSubWindow *sub = MdiArea->addSubWindow(form);
    // Closing the window deletes it together with the form, so the returned pointer holds only
    // until then.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    AddGraphForm(form);
    sub->showMaximized();
    form->setup = false;
    form->keepoutput = false;
    EnableMenus(false);
    QApplication::restoreOverrideCursor();
    if (Ribbon1 && PageLayout) Ribbon1->SetActivePage(PageLayout);
    PostMessageBringToFront(form);
    LastClientWidth = -1;
    return form;
}

// Shared last part of AddGraph and RunListWizard. The caller sets Desktop beforehand, and the form
// belongs to its MDI window afterwards.
void TMainForm::AddGraphWindow(TGraphForm *form)
{
    QElapsedTimer t;
    t.start();
    form->Log.append(QStringLiteral("AddGraphForm"));
    QMdiSubWindow *sub = MdiArea->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    AddGraphForm(form);
    sub->show();
    sub->showMaximized();
    // The timer is not restarted between the steps, so each figure counts from the start of this
    // method.
    form->Log.append(QStringLiteral("AddGraphForm - Show done. ") + secs(t));
    // Cleared after showing, so events handled during the showing still meet the earlier values of
    // both flags.
    form->setup = false;
    form->keepoutput = false;
    MdiArea->setActiveSubWindow(sub);
    form->Log.append(QStringLiteral("AddGraphForm - BringToFront done.") + secs(t));
    EnableMenus(false);
    form->Log.append(QStringLiteral("AddGraphForm - EnableMenus done.") + secs(t));
    if (Ribbon1 && PageLayout) Ribbon1->SetActivePage(PageLayout);
    // No real width is -1, so the width remembered from before no longer matches.
    LastClientWidth = -1;
    form->PageCheck(nullptr);
    form->Log.append(QStringLiteral("AddGraphForm done. Total=") + secs(t));
}
