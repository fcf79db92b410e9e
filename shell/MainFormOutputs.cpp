// The main window's output commands: charts from the ribbon in output windows, and the
// Layout page's print and save commands on the current output window.
#include "designer/Graph.h"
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
// The output commands by menu (0 charts, 1 lists, 2 books) and section header, with
// their graph types, in menu order.
struct OutputCommand {
    const char *name;
    TGraphType graphtype;
    int menu;
    int section; // text id of the section header
};
const OutputCommand kOutputCommands[] = {
    {"ChartAncestors", gtAncestors, 0, 1301},
    {"ChartAncestorsPage", gtAncestorsPage, 0, 1301},
    {"ChartAncestorsFan", gtAncestorsFan, 0, 1301},
    {"ChartDescendants", gtDescendants, 0, 1302},
    {"ChartHourglass", gtAncestorsAndDescendants, 0, 1306},
    {"ChartHourglassSingleFamily", gtSingleFamily, 0, 1306},
    {"ChartHourglassAllRelatives", gtFullFamily, 0, 1306},
    // Two persons and their common ancestors: with the relatives.
    {"ChartCousins", gtCousins, 0, 1306},
    {"ReportAncestors", gtAncestorsList, 1, 1301},
    {"ReportAhnentafel", gtAhnentafel, 1, 1301},
    {"ReportAncestorsTOL", gtTopOfLineList, 1, 1301},
    {"ReportDescendants", gtDescendantsList, 1, 1302},
    {"ReportDescendantsOutline", gtDescendantsOutline, 1, 1302},
    {"ReportRegister", gtRegister, 1, 1302},
    {"ReportListOfPersons", gtIndiList, 1, 1303},
    {"ReportPersonalRecordSheet", gtIndiPages, 1, 1303},
    {"ReportListOfFamilies", gtFamilyList, 1, 1303},
    {"ReportFamilyGroupSheets", gtFamilyGroupSheets, 1, 1303},
    {"ReportFamilyBook", gtFamilyGrouplist, 1, 1303},
    {"ReportListOfRelatives", gtRelativesList, 1, 1303},
    {"ReportEvents", gtEvents, 1, 1305},
    {"ReportBirthdays", gtBirthdaylist, 1, 1305},
    {"ReportLocations", gtLocations, 1, 1305},
    {"ReportSources", gtSources, 1, 1305},
    {"ReportTasks", gtTasks, 1, 1305},
    {"BookOfAncestors", gtBookOfAncestors, 2, 1301},
    {"BookOfDescendants", gtBookOfDescendants, 2, 1302},
    {"BookOfPersons", gtBookOfPersons, 2, 1303},
};

TGraphForm *graphForm(TOutputWindowView *v) { return dynamic_cast<TGraphForm *>(v); }

QString secs(const QElapsedTimer &t) { return QString::number(double(t.elapsed()) / 1000.0) + u's'; }

// The output a bookmark describes, again, in a new output window.
void openBookmark(TMainForm &main, const TBookmark &bookmark)
{
    if (!CurrentTree()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<TGraphOutput> out = CreateOutputFromBookmark(bookmark);
    if (!out) {
        // A bookmark of a kind this version cannot make, or a broken one.
        QApplication::restoreOverrideCursor();
        main.Prompts.message(QStringLiteral("Could not create GraphOutput ") + bookmark.caption,
                             QStringLiteral("Error"));
        return;
    }
    auto *form = new TGraphForm;
    form->Desktop = main.Desktop.get();
    form->SetGraphOutput(std::move(out));
    form->SetContentCaptions(form->GraphOutput);
    main.AddGraphWindow(form);
    form->RunBuilder(false);
    form->setFocus();
    QApplication::restoreOverrideCursor();
}
} // namespace

void TMainForm::ConnectOutputCommands()
{
    // Each menu: the Wizard header above the wizard entry, then the commands under
    // their section headers, above the favourites.
    const char *const buttons[] = {"OutputChart", "OutputList", "OutputBook"};
    const char *const wizards[] = {"OutputChartWizard", "OutputListWizard", "OutputBookWizard"};
    for (int m = 0; m < 3; ++m) {
        QToolButton *button = FButtons.value(QLatin1String(buttons[m]));
        QMenu *menu = button ? button->menu() : nullptr;
        if (menu) {
            QAction *wizard = Action(QLatin1String(wizards[m]));
            menu->insertSection(wizard, GetText(1309))->setProperty("Tag", 1309);
        }
        QAction *before = FFavoritesHeaders[m];
        int section = 0;
        for (const auto &c : kOutputCommands) {
            if (c.menu != m) continue;
            const QString name = QLatin1String(c.name);
            auto *a = new QAction(this);
            a->setObjectName(name);
            const int tag = OutputActionTextId(name);
            a->setProperty("Tag", tag);
            a->setText(GetText(tag));
            FActions.insert(name, a);
            const int gt = int(c.graphtype);
            connect(a, &QAction::triggered, this, [this, gt] { AddGraph(gt); });
            if (!menu) continue;
            if (c.section != section) {
                section = c.section;
                menu->insertSection(before, GetText(section))->setProperty("Tag", section);
            }
            menu->insertAction(before, a);
        }
        // The split button runs the wizard; until the wizard exists it opens its menu,
        // whose commands open their output with the default layout.
        const QString buttonName = QLatin1String(buttons[m]);
        connect(Action(buttonName), &QAction::triggered, this, [this, buttonName] {
            if (QToolButton *b = FButtons.value(buttonName)) b->showMenu();
        });
    }
    // The event list asks for its events and persons in the generation limits dialog.
    if (!GenerationLimits) FNotYet.insert(QStringLiteral("ReportEvents"));
    // The output commands need persons, as the output buttons do.
    auto followOutputButtons = [this] {
        const bool on = Action(QStringLiteral("OutputChart"))->isEnabled();
        for (const auto &c : kOutputCommands)
            Action(QLatin1String(c.name))->setEnabled(on && !FNotYet.contains(QLatin1String(c.name)));
    };
    connect(Action(QStringLiteral("OutputChart")), &QAction::changed, this, followOutputButtons);
    followOutputButtons();

    // Re-opening a bookmark, and bookmarking the output in view.
    AddGraphFromBookmark = [this](const TBookmark &bookmark) { openBookmark(*this, bookmark); };
    connect(Action(QStringLiteral("LayoutAddBookmark")), &QAction::triggered, this, [this] {
        if (TGraphForm *g = graphForm(CurrentGraph())) AddBookmark(g->GraphOutput);
    });

    auto onGraph = [this](const char *action, void (TGraphForm::*handler)()) {
        connect(Action(QLatin1String(action)), &QAction::triggered, this, [this, handler] {
            if (TGraphForm *g = graphForm(CurrentGraph())) (g->*handler)();
        });
    };
    onGraph("LayoutPrint", &TGraphForm::PrintExecute);
    onGraph("LayoutExportToWord", &TGraphForm::SaveToWordExecute);
    connect(Action(QStringLiteral("LayoutExportToPDF")), &QAction::triggered, this, &TMainForm::LayoutExportToPDFExecute);
    connect(Action(QStringLiteral("LayoutExportToFile")), &QAction::triggered, this, [this] {
        if (TGraphForm *g = graphForm(CurrentGraph())) g->SavePrintoutExecute();
    });
    onGraph("LayoutBordersShow", &TGraphForm::PreviewShowBorders);

    // Orientation: portrait and landscape in the orientation button's menu.
    QMenu *orientation = FButtons.value(QStringLiteral("LayoutPageOrientation"))
                             ? FButtons.value(QStringLiteral("LayoutPageOrientation"))->menu()
                             : nullptr;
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
        FActions.insert(QLatin1String(o.name), a);
        if (orientation) orientation->addAction(a);
        onGraph(o.name, o.handler);
    }
    connect(Action(QStringLiteral("LayoutPageOrientation")), &QAction::triggered, this, [this] {
        if (QToolButton *b = FButtons.value(QStringLiteral("LayoutPageOrientation"))) b->showMenu();
    });

    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (!sub) return;
        for (TOutputWindowView *g : GraphList)
            if (g->Widget() == sub->widget()) {
                LastActiveGraphForm = g;
                EnableMenus(false);
            }
    });
}

TOutputWindowView *TMainForm::AddGraph(int graphType)
{
    TFamTree *tree = CurrentTree();
    if (!tree) return nullptr;
    QList<TIndividual *> persons;
    TEventCodeSet codes;
    if (!SelectOutputParameters(graphType, persons, codes)) return nullptr;
    QElapsedTimer total;
    total.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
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
        QApplication::restoreOverrideCursor();
        delete form;
        Prompts.message(QStringLiteral("Could not create GraphOutput "), QStringLiteral("Error"));
        return nullptr;
    }
    form->SetGraphOutput(std::move(out));
    TGraphOutput *o = form->GraphOutput;
    form->SetContentCaptions(o);
    form->Log.append(QStringLiteral("LoadLayout"));
    step.restart();
    o->LoadLayout(QStringLiteral("Standard"), QString());
    // The user's default layout over the standard one, by graph type; a book's
    // sections each by their own.
    auto loadDefault = [&](TGraphOutput *target, int type) {
        const QString def = type >= 1 && type <= 9 ? DefaultChartLayout
                            : type >= 10 && type <= 34 ? DefaultReportLayout
                                                       : QString();
        if (!def.isEmpty() && def != u"Standard") target->LoadLayout(def, LayoutFolder());
    };
    if (auto *book = dynamic_cast<TGraphBookBase *>(o)) {
        for (int i = 0; i < book->SectionCount(); ++i)
            if (TGraphOutput *s = book->Section(i)) loadDefault(s, int(s->graphtype));
    } else {
        loadDefault(o, graphType);
    }
    form->Log.append(QStringLiteral("LoadLayout done. ") + secs(step));
    form->Desktop = Desktop.get();
    AddGraphWindow(form);
    form->Log.append(QStringLiteral("AddGraph done. Total=") + secs(total));
    form->RunBuilder(false);
    form->setFocus();
    QApplication::restoreOverrideCursor();
    return form;
}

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
    form->Log.append(QStringLiteral("AddGraphForm - Show done. ") + secs(t));
    form->setup = false;
    form->keepoutput = false;
    MdiArea->setActiveSubWindow(sub);
    form->Log.append(QStringLiteral("AddGraphForm - BringToFront done.") + secs(t));
    EnableMenus(false);
    form->Log.append(QStringLiteral("AddGraphForm - EnableMenus done.") + secs(t));
    if (Ribbon1 && PageLayout) Ribbon1->SetActivePage(PageLayout);
    LastClientWidth = -1;
    form->PageCheck(nullptr);
    form->Log.append(QStringLiteral("AddGraphForm done. Total=") + secs(t));
}
