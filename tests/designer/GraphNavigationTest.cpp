// Navigation mode of the output window (the hand tool), double clicks and the context
// menu of the main preview, driven by real mouse events.
#include "controls/PrintPreview.h"
#include "controls/ShellWindows.h"
#include "designer/Graph.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/Canvas.h"
#include "output/Connector.h"
#include "output/GraphReps.h"
#include "output/GraphTree.h"
#include "people/Merge.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

namespace
{

// The person editor as the main window sees it: remembers whom it was asked to show.
class FakePersonEditor : public IShellWindow
{
public:
    // Holds the form as a plain pointer without owning it. The fixture owns both objects, so the
    // form must still exist whenever Close() is called.
    explicit FakePersonEditor(TMainForm *form) : form(form) {}
    bool IsVisible() const override { return true; }
    void Rebuild(unsigned) override {}
    void Close() override { form->WindowClosed(this); }
    void SetIndividual(TIndividual *indi) override { shown.append(indi); }
    TMainForm *form;
    // Keeps the calls in order, repeats included. The tests check its size as well as its entries,
    // which also proves that a gesture opened nobody.
    QList<TIndividual *> shown;
};

class GraphNavigationTest : public zolt::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        // The base fixture and the program start-up run before the main window is built. A failed
        // assertion here makes gtest skip the test body, yet TearDown() still runs.
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        form->Prompts.message = [](const QString &, const QString &) {};
        form->resize(1400, 900);
        form->show();
        // The wait runs the event loop for up to 5 seconds, until the form has cleared its
        // firstrun flag, so the tests start with a settled window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        editor = std::make_unique<FakePersonEditor>(form.get());
        // Installed after the editor exists, because the lambda hands out its raw pointer. The
        // fixture keeps ownership. Kinds other than the merge window and the person editor get a
        // null window.
        form->WindowFactory = [this](TShellWindowKind kind) -> IShellWindow * {
            opened.append(kind);
            if (kind == TShellWindowKind::MergeManual) return OpenMergeForm();
            return kind == TShellWindowKind::PersonEditor ? editor.get() : nullptr;
        };
    }
    void TearDown() override
    {
        // The form goes first, while the tree it displays and the editor it was given still exist.
        // Left to the destructor, the editor would die before the form, since members are
        // destroyed in reverse order of declaration.
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        // Clears the global pointer right after the delete, so that the settings reset and the
        // base TearDown() cannot meet a freed tree.
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }

    // Loads a file and answers the person chooser in advance: a command that asks for a start
    // person gets the one at index start. A failed assertion leaves only this helper, and the
    // calling test goes on.
    void load(const QString &file, int start = 0)
    {
        ASSERT_TRUE(form->LoadFile(file, 0, false));
        // The person is looked up when the chooser is called, not now, so the answer comes from
        // the tree that is current at that moment. The index is captured by value because the
        // lambda outlives this call.
        form->SelectIndividual = [start](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{CurrentTree()->INDIviduals.GetItem(start)};
        };
    }
    void loadSample() { load(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged")); }

    // Opens an output by its ribbon command, laid out and fully in view.
    TGraphForm *open(const char *command)
    {
        form->Action(QLatin1String(command))->trigger();
        if (form->GraphList.isEmpty()) return nullptr;
        // The output just opened is taken to be the last in the list. A window of another type
        // gives null, which the tests catch with ASSERT_NE.
        auto *g = dynamic_cast<TGraphForm *>(form->GraphList.last());
        if (!g) return nullptr;
        // Layout comes before zooming and event handling, since the tests read box positions and
        // turn them into pixels as soon as this returns.
        g->PrepareAllDisplayLists();
        g->PreviewZoomFit();
        QApplication::processEvents();
        return g;
    }

    // Collects the items of type T in layout order. A tree is walked generation by generation,
    // both ends included, and within each one through its three lists in turn; other outputs
    // supply one paged list. With neither, the result is empty.
    template <typename T> QList<T *> reps(TGraphForm *g)
    {
        QList<T *> list;
        auto *tree = dynamic_cast<TGraphTree *>(g->GraphOutput);
        if (tree) {
            for (int gen = tree->genmin; gen <= tree->genmax; ++gen)
                for (TRepList *l : {&tree->Generation(gen), &tree->GenerationFam(gen), &tree->Connectors(gen)})
                    for (TRep *r : *l)
                        if (auto *x = dynamic_cast<T *>(r)) list.append(x);
        } else if (const TRepList *l = g->GraphOutput->PagedReps()) {
            for (TRep *r : *l)
                if (auto *x = dynamic_cast<T *>(r)) list.append(x);
        }
        return list;
    }

    // The preview's pixel of a point on the current page in mm.
    QPoint at(TGraphForm *g, double xmm, double ymm)
    {
        TQuorPrintPreview *pv = g->QuorPrintPreview1;
        // PageOffset() counts pages from 0 while curpage counts from 1. The offset is asked for
        // anew on each call, so a pixel computed before scrolling, zooming or changing the page
        // must not be reused afterwards.
        const QPoint P = pv->PageOffset(g->curpage - 1);
        // Millimetres become pixels through resolution and zoom, then the page's offset is added.
        // At 4 pixels per mm and zoom 1.5, a point 20 mm from the left lies 120 pixels right of
        // the page's origin.
        return QPoint(P.x() + int(std::lround(xmm * pv->HorzDpmm() * pv->Zoom())),
                      P.y() + int(std::lround(ymm * pv->VertDpmm() * pv->Zoom())));
    }
    // Aims 0.3 mm inside the top left corner, which is on the box but clear of its very edge.
    QPoint onBox(TGraphForm *g, TLayoutRep *r) { return at(g, r->posx + 0.3, r->posy + 0.3); }

    // Following Qt's convention, button is the one that changed and buttons is the state after the
    // event, so a release passes no buttons. sendEvent() delivers at once: when this returns, the
    // widget has handled the event.
    static void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void move(QWidget *w, QPoint pos) { send(w, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
    static void click(QWidget *w, QPoint pos)
    {
        // The move comes first because navigation mode finds the hot item while hovering; the
        // press then meets a hover state that fits its position.
        move(w, pos);
        send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }
    // Uses Qt's order of events, in which the second press arrives as a double-click event
    // instead. The first press and release therefore still act as an ordinary single click.
    static void doubleClick(QWidget *w, QPoint pos)
    {
        send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
        send(w, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
    }
    static void drag(QWidget *w, QPoint from, QPoint to)
    {
        move(w, from);
        send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // Ten moves with the left button held. Multiplying before dividing makes the last step
        // land exactly on the target: for a drag by (-60, -40) the first move is at (-6, -4) and
        // the tenth at (-60, -40).
        for (int k = 1; k <= 10; ++k)
            send(w, QEvent::MouseMove, from + (to - from) * k / 10, Qt::NoButton, Qt::LeftButton);
        send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    // A right click as the platform reports it: press, then the context-menu event.
    static void rightClick(QWidget *w, QPoint pos)
    {
        send(w, QEvent::MouseButtonPress, pos, Qt::RightButton, Qt::RightButton);
        send(w, QEvent::MouseButtonRelease, pos, Qt::RightButton, Qt::NoButton);
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
        QApplication::sendEvent(w, &e);
    }

    // A function of its own so that a failed assertion ends just this check, and the loop calling
    // it can go on with the next command.
    void clickFirstPersonOf(const char *command);

    std::unique_ptr<TMainForm> form;
    std::unique_ptr<FakePersonEditor> editor;
    QList<TShellWindowKind> opened;
};

TEST_F(GraphNavigationTest, TheRibbonTurnsNavigationOnAndOff)
{
    loadSample();
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    QAction *nav = form->Action(QStringLiteral("LayoutNavigation"));
    EXPECT_FALSE(form->NotYetAvailable(QStringLiteral("LayoutNavigation")));
    EXPECT_TRUE(nav->isEnabled());
    EXPECT_FALSE(nav->isChecked());
    EXPECT_TRUE(form->Action(QStringLiteral("LayoutPrint"))->isEnabled());

    // The same action switches both ways. The checks cover the state that has to change together:
    // the form's mode, the ribbon button, the two preview tools, the preview's grabbing and margin
    // arrows, and the output commands.
    nav->trigger();
    EXPECT_TRUE(g->HandMode);
    EXPECT_TRUE(nav->isChecked());
    EXPECT_TRUE(g->PreviewToolHand->isChecked());
    EXPECT_FALSE(g->PreviewToolArrow->isChecked());
    EXPECT_TRUE(g->QuorPrintPreview1->TrackGrab());
    EXPECT_FALSE(g->QuorPrintPreview1->ShowMarginArrows());
    // Printing and exporting are blocked while navigating; they come back when the mode ends.
    for (const char *n : {"LayoutPrint", "LayoutExportToPDF", "LayoutExportToFile"})
        EXPECT_FALSE(form->Action(QLatin1String(n))->isEnabled()) << n;

    nav->trigger();
    EXPECT_FALSE(g->HandMode);
    EXPECT_FALSE(nav->isChecked());
    EXPECT_TRUE(g->PreviewToolArrow->isChecked());
    EXPECT_TRUE(form->Action(QStringLiteral("LayoutPrint"))->isEnabled());

    // The ribbon shows no selected block in navigation mode; selecting one by name
    // leaves navigation mode.
    g->SelectFrameByName(QStringLiteral("family"), false);
    ASSERT_TRUE(form->Action(QStringLiteral("FrameSelectFam"))->isChecked());
    nav->trigger();
    EXPECT_FALSE(form->Action(QStringLiteral("FrameSelectFam"))->isChecked());
    // The selection itself survives; the ribbon merely stops showing it. That is why the frame
    // button is unchecked above while sel_frames is still filled.
    EXPECT_FALSE(g->sel_frames.isEmpty());
    form->Action(QStringLiteral("FrameSelectFam"))->trigger();
    EXPECT_FALSE(g->HandMode);
    EXPECT_FALSE(nav->isChecked());

    // Without an output window the command is off and does nothing.
    g->CloseWindow();
    // Lets the closing finish and the ribbon update before the command's state is read.
    QApplication::processEvents();
    EXPECT_FALSE(nav->isEnabled());
}

TEST_F(GraphNavigationTest, AClickOnAPersonOpensItAndADragPans)
{
    loadSample();
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    const QList<TIndiRep *> persons = reps<TIndiRep>(g);
    // The test uses the persons at index 1 and 2, so at least three are needed.
    ASSERT_GE(persons.size(), 3);
    g->SelectFrameByName(QStringLiteral("family"), false);
    // A non-empty selection of another block is set up on purpose: if a click in navigation mode
    // selected the person or cleared the selection, the later comparisons would show it.
    const QList<TRenderFrame *> selected = g->sel_frames;
    ASSERT_FALSE(selected.isEmpty());
    form->Action(QStringLiteral("LayoutNavigation"))->trigger();
    TQuorPrintPreview *pv = g->QuorPrintPreview1;

    // Hovering makes the box hot and shows the pointing hand; blank paper does not.
    move(pv, onBox(g, persons[1]));
    EXPECT_EQ(g->hotlinkrep, persons[1]);
    EXPECT_EQ(pv->GrabCursor1().shape(), Qt::PointingHandCursor);
    double maxy = 0;
    // Finds the lowest bottom edge of the person boxes. If the boxes end at 40 and 62.5 mm, the
    // blank point lies at 64.5 mm, 2 mm from the left edge.
    for (TIndiRep *r : persons) maxy = std::max(maxy, r->posy + r->dy);
    const QPoint blank = at(g, 2, maxy + 2);
    move(pv, blank);
    EXPECT_EQ(g->hotlinkrep, nullptr);
    EXPECT_EQ(pv->GrabCursor1().shape(), Qt::OpenHandCursor);

    // Press pushes the button, release opens the person.
    move(pv, onBox(g, persons[1]));
    send(pv, QEvent::MouseButtonPress, onBox(g, persons[1]), Qt::LeftButton, Qt::LeftButton);
    // The press only marks the link as pushed. The editor is called on release, which leaves room
    // for a drag to cancel the opening.
    EXPECT_TRUE(g->hotlinkpushed);
    send(pv, QEvent::MouseButtonRelease, onBox(g, persons[1]), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(g->hotlinkpushed);
    ASSERT_EQ(editor->shown.size(), 1);
    EXPECT_EQ(editor->shown[0], persons[1]->indi);
    EXPECT_EQ(g->sel_frames, selected) << "navigation leaves the selection alone";

    // A click on blank paper opens nothing and selects nothing.
    click(pv, blank);
    EXPECT_EQ(editor->shown.size(), 1);
    EXPECT_EQ(g->sel_frames, selected);

    // A drag that starts on a person pans the page and opens nobody.
    g->SetPreviewZoom(4);
    // The enlarged page is centred on the person so that the view can scroll and the box is in
    // sight. The start pixel is computed after this, since zoom and scroll position both enter
    // into it.
    pv->MoveTo(1, persons[2]->CenterX(), persons[2]->posy + persons[2]->dy / 2);
    QApplication::processEvents();
    const QPoint from = onBox(g, persons[2]);
    ASSERT_TRUE(pv->rect().contains(from));
    const int h = pv->ScrollHPosition(), v = pv->ScrollVPosition();
    drag(pv, from, from - QPoint(60, 40));
    // One axis moving is enough, as the other may already be at the end of its scroll range.
    EXPECT_TRUE(pv->ScrollHPosition() != h || pv->ScrollVPosition() != v);
    EXPECT_EQ(editor->shown.size(), 1);
    EXPECT_FALSE(g->hotlinkpushed);
    EXPECT_EQ(g->sel_frames, selected);
}

TEST_F(GraphNavigationTest, InListsAndBooksAClickOnAPersonOpensItToo)
{
    loadSample();
    for (const char *command : {"ReportListOfPersons", "BookOfPersons"}) {
        SCOPED_TRACE(command);
        // Both rounds share one editor, and the check expects exactly one person shown, so the
        // first round's entry has to go.
        editor->shown.clear();
        clickFirstPersonOf(command);
    }
}

void GraphNavigationTest::clickFirstPersonOf(const char *command)
{
    TGraphForm *g = open(command);
    ASSERT_NE(g, nullptr);
    // The first page with a person box; in a book the page counts within its section.
    TIndiRep *person = nullptr;
    // Tries at most 20 pages and stops at the first hit. The loop ends before curpage is set
    // again, so the form stays on the page where the person was found and at() uses the right
    // offset.
    for (int pg = 1; pg <= std::min(g->PageTotal(), 20) && !person; ++pg) {
        g->curpage = pg;
        g->PageCheck(nullptr);
        TGraphOutput *section = g->CurrentSection();
        int inSection = pg;
        // Takes off the pages of the sections before the current one. With sections of 3 and 5
        // pages, page 5 becomes page 2 of the second section. For an output that is no book the
        // cast gives null, the loop never runs and the page number stays as it is.
        for (int i = 0; auto *b = dynamic_cast<TGraphBookBase *>(g->GraphOutput); ++i) {
            if (i >= b->SectionCount() || b->Section(i) == section) break;
            inSection -= b->Section(i)->numpages;
        }
        // Without a section there is no list and the page is skipped. Boxes of 1 mm or less in
        // either direction are passed over, because the click point must lie well inside.
        if (const TRepList *l = section ? section->PagedReps() : nullptr)
            for (TRep *r : *l)
                if (auto *ir = dynamic_cast<TIndiRep *>(r); ir && ir->page == inSection && ir->dx > 1 && ir->dy > 1)
                    if (!person) person = ir;
    }
    ASSERT_NE(person, nullptr);
    QApplication::processEvents();
    // The buttons are drawn on the page: the box's white paper turns into a button face.
    const QPoint p = onBox(g, person);
    ASSERT_TRUE(g->QuorPrintPreview1->rect().contains(p));
    // The pixel has to be white beforehand, or the comparison after switching to navigation would
    // prove nothing about the button being drawn.
    ASSERT_EQ(g->QuorPrintPreview1->grab().toImage().pixel(p), qRgb(255, 255, 255));
    form->Action(QStringLiteral("LayoutNavigation"))->trigger();
    EXPECT_NE(g->QuorPrintPreview1->grab().toImage().pixel(p), qRgb(255, 255, 255));
    click(g->QuorPrintPreview1, p);
    ASSERT_EQ(editor->shown.size(), 1);
    EXPECT_EQ(editor->shown[0], person->indi);
}

TEST_F(GraphNavigationTest, ADoubleClickOpensTheRecordInSelectionMode)
{
    loadSample();
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->HandMode);
    // value() yields null instead of failing when there are fewer than two persons; the next line
    // catches that.
    TIndiRep *person = reps<TIndiRep>(g).value(1);
    ASSERT_NE(person, nullptr);
    doubleClick(g->QuorPrintPreview1, onBox(g, person));
    ASSERT_EQ(editor->shown.size(), 1);
    EXPECT_EQ(editor->shown[0], person->indi);
    EXPECT_TRUE(g->IsEditing(person)) << "the first click of it selected as usual";

    // A partnership opens its family: the editor shows the husband (else the wife).
    TFamRep *fam = nullptr;
    for (TFamRep *f : reps<TFamRep>(g))
        if (f->contents && f->dx > 1 && f->dy > 1) fam = f;
    // A chart without a family box that has contents and is large enough skips this part. When
    // several qualify, the last one is used.
    if (fam) {
        doubleClick(g->QuorPrintPreview1, at(g, fam->posx + fam->dx / 2, fam->posy + fam->dy / 2));
        ASSERT_EQ(editor->shown.size(), 2);
        // The wife is read only when there is no husband, so a family box with neither would crash
        // the test here.
        EXPECT_EQ(editor->shown[1], fam->husb ? fam->husb->indi : fam->wife->indi);
    }
}

TEST_F(GraphNavigationTest, ACrossLinkCircleScrollsToItsOtherEnd)
{
    // The chart starts from the person at index 3 of this file, whose descendants include the
    // marriage that makes a cross link.
    load(QStringLiteral(ZOLT_TEST_FIXTURES "/gedcom/nav-implex.ged"), 3);
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    TConnectorRep *link = nullptr;
    for (TConnectorRep *c : reps<TConnectorRep>(g))
        if (c->unusual) link = c;
    ASSERT_NE(link, nullptr) << "the niece married her uncle";
    const TConnectorPoint *start = nullptr, *end = nullptr;
    // Loops by reference because the pointers must refer to the link's own points. They hold only
    // while the chart is not rebuilt; scrolling and zooming leave them valid.
    for (const TConnectorPoint &p : link->pointlist) {
        if (p.xrefstart) start = &p;
        if (p.xrefend) end = &p;
    }
    ASSERT_TRUE(start && end);
    TQuorPrintPreview *pv = g->QuorPrintPreview1;
    // Enlarged so that the two ends lie far enough apart on screen for near() to tell them apart.
    g->SetPreviewZoom(6);
    form->Action(QStringLiteral("LayoutNavigation"))->trigger();
    pv->MoveTo(1, start->x, start->y);
    QApplication::processEvents();
    const QPoint centre = pv->rect().center();
    // True within 40 pixels of the view's centre on both axes: a distance of (39, -10) counts,
    // (40, 0) does not. The point is converted on each call, so the result follows the scrolling.
    auto near = [&](const TConnectorPoint *p) {
        const QPoint d = at(g, p->x, p->y) - centre;
        return std::abs(d.x()) < 40 && std::abs(d.y()) < 40;
    };
    // Makes sure the view starts at the start circle, so that finding the end circle in the middle
    // later proves that the click scrolled there.
    ASSERT_TRUE(near(start));

    move(pv, at(g, start->x, start->y));
    EXPECT_EQ(g->hotlinkrep, link);
    EXPECT_TRUE(g->hotlinkxrefstart);
    click(pv, at(g, start->x, start->y));
    EXPECT_TRUE(near(end)) << "the end circle is in the middle now";
    EXPECT_TRUE(editor->shown.isEmpty());

    // And back, by a double click on the end circle in selection mode.
    form->Action(QStringLiteral("LayoutNavigation"))->trigger();
    doubleClick(pv, at(g, end->x, end->y));
    EXPECT_TRUE(near(start));
}

TEST_F(GraphNavigationTest, TheContextMenuSelectsTheBoxAndOffersItsRecord)
{
    loadSample();
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    const QList<TIndiRep *> persons = reps<TIndiRep>(g);
    ASSERT_GE(persons.size(), 2);
    TQuorPrintPreview *pv = g->QuorPrintPreview1;
    QMenu *menu = g->AdvPopupMenu1;

    // Entries: the go-to commands, the content editor between separators, the merge choice.
    QStringList items;
    // Turns the menu into a list of object names with "-" for separators, so one comparison covers
    // content and order.
    for (QAction *a : menu->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(items, QStringList({"GotoPerson", "GotoLocation", "GotoSource", "GotoTask", "-", "FormatContentsEdit",
                                  "-", "mark1", "mark2"}));
    EXPECT_EQ(menu->defaultAction(), g->GotoPerson);
    EXPECT_EQ(g->GotoPerson->text(), GetText(4200));

    // A right click on an unselected box selects it first.
    g->SelectFrameByName(QStringLiteral("family"), false);
    // The family block is selected at this point, so the checks below show that the right click
    // replaced the selection and did not add to it.
    rightClick(pv, onBox(g, persons[1]));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(g->menu_rep, persons[1]);
    EXPECT_TRUE(g->IsContentSelected(QStringLiteral("indi")));
    EXPECT_FALSE(g->IsContentSelected(QStringLiteral("family")));
    EXPECT_TRUE(g->GotoPerson->isEnabled());
    for (QAction *a : {g->GotoLocation, g->GotoSource, g->GotoTask}) EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    EXPECT_TRUE(g->mark1->isEnabled());
    EXPECT_TRUE(g->mark2->isEnabled());
    EXPECT_TRUE(form->Action(QStringLiteral("FormatContentsEdit"))->isEnabled()) << "the box content editor";
    g->GotoPerson->trigger();
    // Hiding does not forget the box at once: the merge entry triggered below still uses it. This
    // matters in real use, where Qt closes the menu before it runs the chosen action.
    menu->hide();
    ASSERT_EQ(editor->shown.size(), 1);
    EXPECT_EQ(editor->shown[0], persons[1]->indi);
    // The merge entries put the person into the merge window: kept or merged into it.
    g->mark2->trigger();
    // Returns the window that the factory also supplies for a manual merge, so the fields can be
    // read here. The second entry fills the person to be merged and leaves the one to keep empty.
    TMergeForm *merge = OpenMergeForm();
    EXPECT_EQ(merge->mergeindi, persons[1]->indi);
    EXPECT_EQ(merge->keepindi, nullptr);
    EXPECT_TRUE(merge->isVisible());
    merge->close();

    // A right click on a box whose frame is selected keeps a multiple selection.
    g->SelectFrameByName(QStringLiteral("family"), true);
    // Passing true added the family frame to the selection. Both must be selected first, or the
    // check after the right click would say nothing about keeping them.
    ASSERT_TRUE(g->IsContentSelected(QStringLiteral("indi")) && g->IsContentSelected(QStringLiteral("family")));
    rightClick(pv, onBox(g, persons[0]));
    menu->hide();
    EXPECT_TRUE(g->IsContentSelected(QStringLiteral("indi")));
    EXPECT_TRUE(g->IsContentSelected(QStringLiteral("family")));

    // Blank paper: nothing to go to, and the selection goes.
    double maxy = 0;
    for (TIndiRep *r : persons) maxy = std::max(maxy, r->posy + r->dy);
    rightClick(pv, at(g, 2, maxy + 2));
    EXPECT_EQ(g->menu_rep, nullptr);
    menu->hide();
    EXPECT_FALSE(g->GotoPerson->isEnabled());
    EXPECT_TRUE(g->sel_frames.isEmpty());
    g->GotoPerson->trigger();
    // The count is still 1 from the first go-to, so the entry did nothing without a box under the
    // menu.
    EXPECT_EQ(editor->shown.size(), 1);

    // In navigation mode the menu leaves the selection as it is.
    g->SelectFrameByName(QStringLiteral("family"), false);
    const QList<TRenderFrame *> selected = g->sel_frames;
    form->Action(QStringLiteral("LayoutNavigation"))->trigger();
    rightClick(pv, onBox(g, persons[1]));
    menu->hide();
    EXPECT_EQ(g->sel_frames, selected);
    EXPECT_TRUE(g->GotoPerson->isEnabled());

    // Once the menu is closed its box is forgotten (a rebuild may have freed it).
    QApplication::processEvents();
    EXPECT_EQ(g->menu_rep, nullptr);
    // The rebuild may free the boxes of the old layout. Triggering the entry afterwards shows that
    // it no longer reaches for the one remembered earlier.
    g->RunBuilder(true);
    g->GotoPerson->trigger();
    EXPECT_EQ(editor->shown.size(), 1);
}

TEST_F(GraphNavigationTest, APlaceOffersItsPlace)
{
    loadSample();
    TGraphForm *g = open("ReportLocations");
    ASSERT_NE(g, nullptr);
    TLocationRep *place = nullptr;
    // Takes the first place on page 1 that is more than 1 mm in both directions, so the click
    // point 1 mm from its left edge lies inside it.
    for (TLocationRep *r : reps<TLocationRep>(g))
        if (r->page == 1 && r->dx > 1 && r->dy > 1 && !place) place = r;
    ASSERT_NE(place, nullptr);
    rightClick(g->QuorPrintPreview1, at(g, place->posx + 1, place->posy + place->dy / 2));
    EXPECT_EQ(g->menu_rep, place);
    EXPECT_TRUE(g->GotoLocation->isVisible());
    EXPECT_TRUE(g->GotoLocation->isEnabled());
    EXPECT_FALSE(g->GotoPerson->isEnabled());
    EXPECT_FALSE(g->GotoSource->isVisible());
    // The merge entries are for persons, so they are off for a place.
    EXPECT_FALSE(g->mark1->isEnabled());
}

TEST_F(GraphNavigationTest, ARotatedBoxGetsARotatedButton)
{
    load(QStringLiteral(ZOLT_TEST_FIXTURES "/gedcom/nav-implex.ged"));
    TGraphForm *g = open("ChartAncestorsFan");
    ASSERT_NE(g, nullptr);
    TIndiRep *turned = nullptr;
    // The remainder after whole quarter turns must exceed 20 degrees: 45 passes, 100 leaves 10 and
    // does not. The minimum size leaves room for sample points 1 mm inside the edges.
    for (TIndiRep *r : reps<TIndiRep>(g))
        if (std::fabs(std::fmod(r->angledeg, 90.0)) > 20 && r->dx > 10 && r->dy > 5) turned = r;
    ASSERT_NE(turned, nullptr);
    // The box drawn alone at 4 pixels per mm; the face is the only grey there is.
    const double k = 4;
    QImage img(1200, 1200, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Shifts the drawing so that the box's corner falls on pixel (600, 600). At 4 pixels per mm,
    // that leaves 150 mm of image on each side of it, whichever way the box is turned.
    const QPoint offset(600 - int(turned->posx * k), 600 - int(turned->posy * k));
    {
        // The painter lives in its own block, so it has finished with the image before any pixel
        // is read.
        QPainter p(&img);
        zolt::TPainterCanvas canvas(&p, 96, 96);
        g->RenderButton(&canvas, turned, offset, k, k, 1, 0, 0, img.width(), img.height());
    }
    auto px = [&](double u, double v) {
        // A point of the box in its own axes, u along dx, v along dy.
        const double t = turned->angledeg * M_PI / 180;
        // Rotates box coordinates into page coordinates, where y grows downwards. At 90 degrees
        // the point u = 1, v = 0 lies 1 mm above the corner, so positive angles turn the box
        // counterclockwise.
        const double x = turned->posx + std::cos(t) * u + std::sin(t) * v;
        const double y = turned->posy - std::sin(t) * u + std::cos(t) * v;
        return img.pixel(int(x * k) + offset.x(), int(y * k) + offset.y());
    };
    // Applies the same rotation with u = v = 1 to the hit test, so that the area that reacts to
    // the mouse is checked against the area that is painted.
    ASSERT_TRUE(turned->PtInRep(turned->page, turned->posx + std::cos(turned->angledeg * M_PI / 180) * 1 +
                                                  std::sin(turned->angledeg * M_PI / 180) * 1,
                                turned->posy - std::sin(turned->angledeg * M_PI / 180) * 1 +
                                    std::cos(turned->angledeg * M_PI / 180) * 1));
    EXPECT_NE(px(1, 1), qRgb(255, 255, 255)) << "inside, near the corner";
    EXPECT_NE(px(turned->dx - 1, turned->dy - 1), qRgb(255, 255, 255)) << "inside, the far corner";
    // Together with the next check, samples 3 mm beyond the near corner and beyond the far end. A
    // button painted too large or without the rotation could colour these points.
    EXPECT_EQ(px(-3, -3), qRgb(255, 255, 255)) << "outside the turned box";
    EXPECT_EQ(px(turned->dx + 3, turned->dy / 2), qRgb(255, 255, 255));
}

} // namespace
