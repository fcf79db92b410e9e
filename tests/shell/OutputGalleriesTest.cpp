#include "shell/MainForm.h"

#include "ProgramFixture.h"
#include "common/FailingDevice.h"
#include "controls/LanguageForms.h"
#include "controls/QuorRibbon.h"
#include "controls/QuorRibbonGallery.h"
#include "designer/Graph.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesIndividual.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/Bookmarks.h"
#include "platform/ZoltEvents.h"

#include <QAction>
#include <algorithm>
#include <iterator>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidgetAction>

using zolt::test::ProgramFixture;

namespace
{
// Base of the tests below. start() has to come first in a test body, since the helpers read the
// form that it opens. The lambdas given to the form write into the members of this class, so a
// test can look up what was asked and said.
class OutputGalleriesTest : public ProgramFixture
{
protected:

    // The program on the small family, the chooser answering with `chosen`.
    void start()
    {
        const QString path = m_dir.filePath(QStringLiteral("family.ged"));
        writeFile(path, zolt::test::kSmallFamily);
        // The hooks go in through this callback, so no save question, message or person chooser
        // waits for a user during the test.
        OpenMainWindow(path, [this](TMainForm &f) {
            f.Prompts.askSave = [] { return QMessageBox::No; };
            f.Prompts.message = [this](const QString &text, const QString &) { messages.append(text); };
            f.SelectIndividual = [this](const TChooserRequest &r) -> std::optional<QList<TIndividual *>> {
                // Recorded before the cancel check, so a request that is then cancelled counts as
                // well.
                requests.append(r);
                if (cancel) return std::nullopt;
                TFamTree *tree = CurrentTree();
                // A request for several persons gets the first two of the tree, any other request
                // just the first.
                if (r.several) return QList<TIndividual *>{tree->INDIviduals.value(0), tree->INDIviduals.value(1)};
                return QList<TIndividual *>{tree->INDIviduals.value(0)};
            };
        });
    }

    // The drop-down menu of a ribbon button, found by object name: "OutputChart" looks for
    // "OutputChartButton". Null if there is no such button or it has no menu; layout() and click()
    // use the result without a check, so they need a name that exists.
    QMenu *menuOf(const char *button) const
    {
        auto *b = form->findChild<QToolButton *>(QLatin1String(button) + QStringLiteral("Button"));
        return b ? b->menu() : nullptr;
    }

    // A menu as text: headers "[text]", galleries "{action action}", entries by name.
    QStringList layout(const char *button) const
    {
        QStringList out;
        for (QAction *a : menuOf(button)->actions()) {
            // Bookmark entries depend on what has been stored, not on the fixed build of the menu,
            // so they are left out before the kind of entry is looked at.
            if (form->BookmarkActions.contains(a)) continue;
            if (a->isSeparator()) {
                out.append(u'[' + a->text() + u']');
            } else if (auto *w = qobject_cast<QWidgetAction *>(a)) {
                QStringList names;
                // A widget entry that holds something other than a gallery comes out as "{}", so
                // it still shows up as a difference in the comparison.
                if (auto *g = qobject_cast<TQuorRibbonGallery *>(w->defaultWidget()))
                    for (const TGalleryItem &i : g->Items()) names.append(i.action->objectName());
                // Three items in one gallery give one string such as "{ChartAncestors
                // ChartAncestorsPage ChartAncestorsFan}", so both the order of the items and their
                // grouping are compared.
                out.append(u'{' + names.join(u' ') + u'}');
            } else {
                out.append(a->objectName());
            }
        }
        return out;
    }

    // Finds a gallery by object name anywhere below the form, whether its menu is open or not.
    // Null for an unknown name.
    TQuorRibbonGallery *gallery(const char *name) const
    {
        return form->findChild<TQuorRibbonGallery *>(QLatin1String(name));
    }
    // The captions as the gallery shows them, in item order. They are read afresh at each call, so
    // a call after a language switch gives the new texts.
    QStringList captions(const char *name) const
    {
        QStringList out;
        for (const TGalleryItem &i : gallery(name)->Items()) out.append(i.caption);
        return out;
    }

    // Opens the gallery's menu and clicks its item; the menu closes first.
    void click(const char *button, const char *galleryName, int item)
    {
        QMenu *menu = menuOf(button);
        menu->popup(QPoint(10, 10));
        // The gallery lives inside the menu and becomes visible only with it, so the click has to
        // wait until the menu is on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        TQuorRibbonGallery *g = gallery(galleryName);
        ASSERT_TRUE(g->isVisible());
        const QRect r = g->ItemRect(item);
        // An empty rectangle would mean there is nothing to hit for this item number; the click
        // would then land somewhere else.
        ASSERT_FALSE(r.isEmpty()) << galleryName << " " << item;
        QTest::mouseClick(g, Qt::LeftButton, {}, r.center());
        // Hides the menu whatever the click did, so the next step starts without an open popup.
        menu->hide();
    }

    // The newest output window as a graph form. Null if none is open or if the last one is of
    // another class.
    TGraphForm *lastGraph() const
    {
        return form->GraphList.isEmpty() ? nullptr : dynamic_cast<TGraphForm *>(form->GraphList.last());
    }

    void closeAll()
    {
        // Loops over a copy, because closing a window takes it out of GraphList, which would upset
        // a loop over the list itself.
        for (TOutputWindowView *g : QList(form->GraphList)) g->CloseWindow();
        // The windows may leave the list only once events have run, hence the wait instead of a
        // plain check. ASSERT macros need a function that returns void, as this one does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->GraphList.isEmpty(); }, 2000));
    }

    // Texts of the messages the program wanted to show, in order.
    QStringList messages;
    // What the program asked the chooser for, oldest first. Tests clear it before a step whose
    // requests they count.
    QList<TChooserRequest> requests;
    // While true, the chooser answers as if the user had pressed Cancel.
    bool cancel = false;
};

// Counts the posted bring-to-front calls a window receives, by target.
class FrontRequests : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The event carries the widget to raise as a number in lParam, so a test can compare it
        // with the address of an output window's widget.
        if (int(e->type()) == int(zolt::ZoltEvent::BringToFront))
            targets.append(static_cast<zolt::TZoltMessage *>(e)->lParam);
        // False lets the event go on to the window: the filter only listens, and the window still
        // does its work.
        return false;
    }
    QList<qintptr> targets;
};

} // namespace

TEST_F(OutputGalleriesTest, TheMenusHoldTheGalleriesInOrderUnderTheirHeaders)
{
    start();
    EXPECT_EQ(layout("OutputChart"),
              QStringList({"[Wizard]", "OutputChartWizard", "[Ancestors]",
                           "{ChartAncestors ChartAncestorsPage ChartAncestorsFan}", "[Descendants]",
                           "{ChartDescendants}", "[Hourglass]",
                           "{ChartHourglass ChartHourglassSingleFamily ChartHourglassAllRelatives ChartCousins}",
                           "[Favorites]", "OutputChartBookmarks"}));
    EXPECT_EQ(layout("OutputList"),
              QStringList({"[Wizard]", "OutputListWizard", "[Ancestors]",
                           "{ReportAncestors ReportAhnentafel ReportAncestorsTOL}", "[Descendants]",
                           "{ReportDescendants ReportDescendantsOutline ReportRegister}", "[Persons]",
                           "{ReportListOfPersons ReportPersonalRecordSheet ReportListOfFamilies "
                           "ReportFamilyGroupSheets ReportFamilyBook ReportListOfRelatives}",
                           "[Other Lists]",
                           "{ReportEvents ReportBirthdays ReportLocations ReportSources ReportTasks}", "[Favorites]",
                           "OutputListBookmarks"}));
    EXPECT_EQ(layout("OutputBook"),
              QStringList({"[Wizard]", "OutputBookWizard", "[Ancestors]", "{BookOfAncestors}",
                           "[Descendants]", "{BookOfDescendants}", "[Persons]", "{BookOfPersons}", "[Favorites]",
                           "OutputBookBookmarks"}));

    // Every item of every gallery has its own picture, at the size of its kind.
    const struct {
        // The start of a gallery's object name tells its kind, and with it which picture list and
        // which edge length in pixels apply.
        const char *prefix;
        const QList<QIcon> &images;
        int size;
    } kinds[] = {{"ChartGallery", form->ChartGalleryImages, 100},
                 {"ReportGallery", form->ReportGalleryImages, 64},
                 {"BookGallery", form->BookGalleryImages, 100}};
    // Copies of one QIcon share a cache key, so this set grows only when an item brings an icon
    // not seen before.
    QSet<qint64> pictures;
    int items = 0;
    ASSERT_EQ(form->OutputGalleries.size(), 10);
    for (TQuorRibbonGallery *g : form->OutputGalleries) {
        const auto *kind = std::find_if(std::begin(kinds), std::end(kinds), [g](const auto &k) {
            return g->objectName().startsWith(QLatin1String(k.prefix));
        });
        ASSERT_NE(kind, std::end(kinds)) << g->objectName().toStdString();
        const auto &k = *kind;
        for (const TGalleryItem &i : g->Items()) {
            ++items;
            // The position in the picture list of this kind is kept as a property of the action;
            // it is checked against the list's range before it is used.
            const int index = i.action->property("ImageIndex").toInt();
            ASSERT_TRUE(index >= 0 && index < k.images.size()) << i.action->objectName().toStdString();
            const QIcon &icon = k.images[index];
            ASSERT_FALSE(icon.isNull()) << i.action->objectName().toStdString();
            EXPECT_EQ(icon.availableSizes().value(0), QSize(k.size, k.size));
            pictures.insert(icon.cacheKey());
        }
    }
    // One term for each of the ten galleries: 8 items for charts, 17 for lists and 3 for books, 28
    // in all. A new gallery item changes its term here and the size of its picture list below.
    EXPECT_EQ(items, 3 + 1 + 4 + 3 + 3 + 6 + 5 + 1 + 1 + 1);
    // As many different icons as items means that no two items share one.
    EXPECT_EQ(pictures.size(), items);
    EXPECT_EQ(form->ChartGalleryImages.size(), 8);
    EXPECT_EQ(form->ReportGalleryImages.size(), 17);
    EXPECT_EQ(form->BookGalleryImages.size(), 3);

    // Captions without the mnemonics, and in German after a switch; the items stay
    // wide enough for them.
    EXPECT_EQ(captions("ChartGalleryAncestors"), QStringList({"Ancestors", "Ancestors Page", "Fan Chart"}));
    EXPECT_EQ(captions("ReportGalleryOther"),
              QStringList({"List of Events", "Birthday List", "List of Locations", "List of Sources", "List of Tasks"}));
    LoadLanguageFile(lngGERMAN, QString());
    TranslateForm(form.get());
    EXPECT_EQ(captions("ChartGalleryAncestors"), QStringList({"Vorfahren", "Ahnenseite", "Fächerdiagramm"}));
    EXPECT_EQ(captions("BookGalleryPersons"), QStringList({"Familienbuch"}));
    // Entries 4 to 6 of the list menu: the header of the descendants, their gallery and the header
    // of the persons. Headers are translated, while the object names inside the braces stay the
    // same.
    EXPECT_EQ(layout("OutputList").mid(4, 3),
              QStringList({"[Nachkommen]", "{ReportDescendants ReportDescendantsOutline ReportRegister}",
                           "[Personen]"}));
    TQuorRibbonGallery *other = gallery("ReportGalleryOther");
    // The German captions are measured with the gallery's own font and must leave at least four
    // pixels of the item's width free.
    for (const TGalleryItem &i : other->Items())
        EXPECT_LE(other->fontMetrics().horizontalAdvance(i.caption), other->ItemWidth() - 4)
            << i.caption.toStdString();
}

TEST_F(OutputGalleriesTest, AGalleryClickClosesTheMenuAndOpensItsOutput)
{
    start();
    const struct {
        const char *button;
        const char *gallery;
        int item;
        TGraphType type;
        bool several;
    } cases[] = {
        {"OutputChart", "ChartGalleryAncestors", 2, gtAncestorsFan, false},
        {"OutputChart", "ChartGalleryHourglass", 1, gtSingleFamily, false},
        {"OutputList", "ReportGalleryPersons", 3, gtFamilyGroupSheets, true},
        {"OutputList", "ReportGalleryOther", 1, gtBirthdaylist, false},
        {"OutputBook", "BookGalleryDescendants", 0, gtBookOfDescendants, false},
    };
    for (const auto &c : cases) {
        requests.clear();
        // The chooser finds the menu already closed.
        bool menuOpenAtChoice = true;
        // The usual answer is kept and wrapped, so that the state of the menu can be noted at the
        // moment of the question. The flag starts as true, so it turns false only if the chooser
        // really ran with the menu closed.
        auto choose = form->SelectIndividual;
        form->SelectIndividual = [&](const TChooserRequest &r) {
            menuOpenAtChoice = menuOf(c.button)->isVisible();
            return choose(r);
        };
        click(c.button, c.gallery, c.item);
        // The wrapper refers to variables of this pass of the loop, so it has to be gone before
        // the pass ends.
        form->SelectIndividual = choose;
        ASSERT_EQ(form->GraphList.size(), 1) << c.gallery;
        ASSERT_NE(lastGraph()->GraphOutput, nullptr);
        EXPECT_EQ(lastGraph()->GraphOutput->graphtype, c.type) << c.gallery;
        // The birthday list covers the whole tree and opens without asking for a person; the other
        // cases ask exactly once.
        const bool asked = c.type != gtBirthdaylist;
        EXPECT_EQ(requests.size(), asked ? 1 : 0) << c.gallery;
        if (asked) {
            EXPECT_EQ(requests.first().several, c.several) << c.gallery;
            EXPECT_FALSE(menuOpenAtChoice) << c.gallery;
        }
        EXPECT_FALSE(menuOf(c.button)->isVisible());
        closeAll();
    }
    // By keyboard: down from the wizard entry into the first gallery, right twice
    // from its first picture, then Return.
    QMenu *menu = menuOf("OutputList");
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    TQuorRibbonGallery *g = gallery("ReportGalleryAncestors");
    // Stops as soon as the gallery has the focus; three presses are the limit, so a gallery that
    // cannot be reached ends in the check below and not in an endless loop.
    for (int i = 0; i < 3 && !g->hasFocus(); ++i) QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_TRUE(g->hasFocus());
    QTest::keyClick(g, Qt::Key_Right);
    QTest::keyClick(g, Qt::Key_Right);
    QTest::keyClick(g, Qt::Key_Right); // stays on the last
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    ASSERT_EQ(form->GraphList.size(), 1);
    // The selection went from item 0 to 1 to 2 and stayed there, so Return opens the third item,
    // ReportAncestorsTOL.
    EXPECT_EQ(lastGraph()->GraphOutput->graphtype, gtTopOfLineList);
    closeAll();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(OutputGalleriesTest, GalleryItemsNeedPersons)
{
    start();
    // The counterpart to the checks below: with persons in the tree the same items are enabled, so
    // it is the empty tree that turns them off.
    for (TQuorRibbonGallery *g : form->OutputGalleries)
        for (const TGalleryItem &i : g->Items())
            EXPECT_TRUE(i.action->isEnabled()) << i.action->objectName().toStdString();
    form->FileNewExecute();
    ASSERT_EQ(CurrentTree()->INDIviduals.size(), 0);
    requests.clear(); // a new tree asks for its first person
    for (TQuorRibbonGallery *g : form->OutputGalleries)
        for (const TGalleryItem &i : g->Items()) EXPECT_FALSE(i.action->isEnabled()) << i.action->objectName().toStdString();
    for (const char *n : {"ChartCousins", "ReportListOfRelatives", "OutputChartWizard"})
        EXPECT_FALSE(form->Action(QLatin1String(n))->isEnabled()) << n;
    // A click on a disabled picture does nothing, and the menu stays open.
    QMenu *menu = menuOf("OutputChart");
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    TQuorRibbonGallery *g = gallery("ChartGalleryAncestors");
    QTest::mouseClick(g, Qt::LeftButton, {}, g->ItemRect(0).center());
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    // Neither a question for a person nor an output window came from the click.
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(form->GraphList.isEmpty());
}

TEST_F(OutputGalleriesTest, TheWizardShowsEachKindWithItsGalleryPicture)
{
    start();
    for (TQuorRibbonGallery *g : form->OutputGalleries)
        for (const TGalleryItem &i : g->Items()) {
            // The picture is asked for by the graph type stored at the action. 128 is larger than
            // the gallery pictures of 100 and 64 pixels, so the result has to be brought to the
            // wanted size.
            const QPixmap pic = form->OutputKindPicture(i.action->property("GraphType").toInt(), 128);
            EXPECT_EQ(pic.size(), QSize(128, 128)) << i.action->objectName().toStdString();
        }
    for (const TGraphType gt : {gtCousins, gtRelativesList})
        EXPECT_FALSE(form->OutputKindPicture(gt, 128).isNull()) << int(gt);
}

TEST_F(OutputGalleriesTest, TheFamilyBookHandlerOpensAFamilyBookOfChosenPersons)
{
    start();
    form->ReportOFBExecute();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.first().several);
    ASSERT_EQ(form->GraphList.size(), 1);
    EXPECT_EQ(lastGraph()->GraphOutput->graphtype, gtFamilyGrouplist);
    closeAll();
    // From here the chooser gives no answer, and the same handler must then open no window.
    cancel = true;
    form->ReportOFBExecute();
    EXPECT_TRUE(form->GraphList.isEmpty());
    // No command of the ribbon runs it.
    for (QAction *a : form->Actions()) EXPECT_NE(a->objectName(), QStringLiteral("ReportOFB"));
}

// New output windows, from a command or a bookmark, come to the front through a
// posted call; one closed before the call arrives is left alone.
TEST_F(OutputGalleriesTest, NewOutputWindowsComeToTheFrontThroughAPostedCall)
{
    start();
    FrontRequests front;
    // Qt drops an event filter when the filter object is destroyed, so it needs no removal at the
    // end of the test.
    form->installEventFilter(&front);
    // Delivers just the waiting bring-to-front calls for the main window, at a moment the test
    // picks; other posted events stay in the queue.
    auto deliver = [&] { QCoreApplication::sendPostedEvents(form.get(), int(zolt::ZoltEvent::BringToFront)); };

    TOutputWindowView *first = form->AddGraph(gtAncestors);
    ASSERT_NE(first, nullptr);
    deliver();
    EXPECT_EQ(front.targets, QList<qintptr>{reinterpret_cast<qintptr>(first->Widget())});
    EXPECT_EQ(form->MdiArea->activeSubWindow()->widget(), first->Widget());

    // A bookmark of the first output, opened again: Layout page, posted front call.
    std::unique_ptr<TBookmark> mark = lastGraph()->GraphOutput->CreateBookmark();
    // Leaves the Layout page first, so that finding it active afterwards shows that opening the
    // bookmark switched to it.
    form->Ribbon1->SetActivePage(form->PageStart);
    front.targets.clear();
    TOutputWindowView *again = form->OpenBookmarkInGraphForm(*mark);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(form->GraphList.size(), 2);
    // The new window is already the current graph here, before its posted call has been delivered.
    EXPECT_EQ(form->CurrentGraph(), again);
    EXPECT_EQ(form->Ribbon1->ActivePage(), form->PageLayout);
    EXPECT_EQ(form->LastClientWidth, -1);
    // Makes an older window active on purpose, so that only the posted call can bring the new one
    // back to the front.
    form->MdiArea->setActiveSubWindow(form->MdiArea->subWindowList().first());
    deliver();
    EXPECT_EQ(front.targets, QList<qintptr>{reinterpret_cast<qintptr>(again->Widget())});
    EXPECT_EQ(form->MdiArea->activeSubWindow()->widget(), again->Widget());

    // Closed before its call arrives: nothing is touched.
    TOutputWindowView *gone = form->AddGraph(gtDescendants);
    ASSERT_NE(gone, nullptr);
    // Kept for comparing addresses only. Deleting the subwindow destroys its child widget too, and
    // the pointer must not be followed after that.
    QWidget *goneWidget = gone->Widget();
    QMdiSubWindow *sub = nullptr;
    for (QMdiSubWindow *s : form->MdiArea->subWindowList())
        if (s->widget() == goneWidget) sub = s;
    ASSERT_NE(sub, nullptr);
    // The call is still in the queue and now names a widget that no longer exists; the window has
    // to notice this without following the address.
    delete sub;
    deliver();
    // The first output and the reopened bookmark are left; the deleted window has taken itself out
    // of the list.
    EXPECT_EQ(form->GraphList.size(), 2);
    closeAll();
}

TEST_F(OutputGalleriesTest, PluginCommandsGetButtonsInTheHelpGroup)
{
    start();
    TQuorRibbonGroup *help = form->Group(QStringLiteral("RibbonGroupStartHelp"));
    ASSERT_NE(help, nullptr);
    // No plug-in in the program's or the user's folder: an empty list, no buttons, no group.
    ASSERT_NE(form->PlugIns, nullptr);
    EXPECT_EQ(form->PlugIns->Count(), 0);
    EXPECT_TRUE(form->PluginActions.isEmpty());
    EXPECT_TRUE(help->isHidden());

    // The example plug-in, loaded as the program loads its plug-ins.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLT_TEST_PLUGIN_DIR "/example_action.so"), dir.filePath("example.so")));
    auto list = std::make_unique<TPlugIns>();
    // Set before Initialize, so that the folder is already known when the plug-ins are loaded.
    list->FCacheDirectory = dir.filePath(QStringLiteral("cache"));
    list->Initialize(dir.path());
    // The form owns its plug-in list, and the assignment destroys the empty one it had. The
    // buttons are then built from the new list.
    form->PlugIns = std::move(list);
    form->BuildPluginButtons();

    ASSERT_EQ(form->PluginActions.size(), 2);
    EXPECT_EQ(form->PluginActions[0]->text(), QStringLiteral("Say hello"));
    EXPECT_EQ(form->PluginActions[0]->whatsThis(), QStringLiteral("hello"));
    EXPECT_FALSE(form->PluginActions[0]->icon().isNull());
    EXPECT_FALSE(help->isHidden());
    QStringList buttons;
    for (QToolButton *b : help->Buttons())
        if (!b->isHidden()) buttons.append(b->defaultAction()->text() + (b->isEnabled() ? "" : " (off)"));
    // The second action has no text and is disabled, so its entry is just the " (off)" that is
    // added to an empty string.
    EXPECT_EQ(buttons, QStringList({"Say hello", " (off)"}));
    // A button runs its plug-in's command by name.
    const QString runs = dir.filePath(QStringLiteral("runs.txt"));
    // The example plug-in writes what it runs to the file named by this variable. It is set only
    // around the click, so nothing run before or after can add to the file.
    qputenv("ZOLT_EXAMPLE_ACTION_LOG", QFile::encodeName(runs));
    for (QToolButton *b : help->Buttons())
        if (b->defaultAction() == form->PluginActions[0]) b->click();
    qunsetenv("ZOLT_EXAMPLE_ACTION_LOG");
    QFile log(runs);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The whole content is compared, so the command ran exactly once, under the name "hello" that
    // the action carries in its whatsThis text.
    EXPECT_EQ(log.readAll(), QByteArray("Example actions hello\n"));

    // Built again from an empty list: the buttons and the group go.
    form->PlugIns = std::make_unique<TPlugIns>();
    form->BuildPluginButtons();
    EXPECT_TRUE(form->PluginActions.isEmpty());
    EXPECT_TRUE(help->isHidden());
    QApplication::processEvents();
    int shown = 0;
    // Each visible action adds one. The action is asked and not the button, because a button
    // inside a hidden group counts as not visible in any case.
    for (QToolButton *b : help->Buttons()) shown += b->defaultAction()->isVisible();
    EXPECT_EQ(shown, 0);
}
