// Selecting template styles in the output window with the mouse and by block name, the
// summary the ribbon shows, the frame selection bar and the content presets.
#include "designer/Graph.h"
#include "controls/LanguageTexts.h"
#include "controls/PrintPreview.h"
#include "gedcom/GEDCOMfileLock.h"
#include "model/GEDCOMclassesTree.h"
#include "model/Language.h"
#include "output/GraphReps.h"
#include "output/GraphTree.h"
#include "shell/MainForm.h"
#include "shell/SettingsFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTest>
#include <QToolButton>

namespace
{

// Drives the real main form with the sample family loaded, so each test goes through the same
// actions and mouse events as a user. The usual path is open() to get a laid-out window, persons()
// for its boxes, onBox() or onRun() to turn a box into a pixel, then click() or drag() on the
// preview, after which the selection lists and the ribbon are checked.
class GraphSelectionTest : public zolt::test::SettingsFixture
{
protected:
    // A fatal assertion in here makes GoogleTest skip the test body but still run TearDown, so
    // TearDown has to cope with a form that exists without a loaded tree.
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown, so the form lives entirely
        // within the settings it prepares.
        SettingsFixture::SetUp();
        StartProgramAsMainDoes();
        form = std::make_unique<TMainForm>(QStringList{QStringLiteral("zolt")});
        // Messages go to an empty function, so one raised during loading or a command does not
        // hold up the test.
        form->Prompts.message = [](const QString &, const QString &) {};
        form->resize(1400, 900);
        form->show();
        // qWaitFor keeps the event loop running, which lets the form finish its start-up work;
        // after 5000 ms without firstrun being cleared the set-up fails.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->firstrun; }, 5000));
        ASSERT_TRUE(
            form->LoadFile(QStringLiteral(ZOLT_TEST_FIXTURES "/../../resources/sample/sample-family.ged"), 0, false));
        // Answers every request for a person with the first individual. The tree is looked up when
        // the question is asked, not when the function is stored, so it is the one loaded at that
        // moment.
        form->SelectIndividual = [](const TChooserRequest &) -> std::optional<QList<TIndividual *>> {
            return QList<TIndividual *>{CurrentTree()->INDIviduals.GetItem(0)};
        };
    }
    void TearDown() override
    {
        // The form is destroyed while the tree still exists, and only then is the tree deleted.
        // Clearing the global pointer afterwards keeps the next test from finding a deleted tree;
        // deleting a null pointer does nothing if loading failed.
        form.reset();
        UnlockGEDCOMFile();
        delete CurrentTree();
        SetCurrentTree(nullptr);
        ResetShellSettings();
        SettingsFixture::TearDown();
    }

    // Opens an output by its ribbon command, laid out and fully in view.
    TGraphForm *open(const char *command, const QString &layout = QString())
    {
        // The command has opened its window by the time trigger() returns, so the result is taken
        // from the end of GraphList. Null comes back when the list is empty or its last entry is
        // not a TGraphForm, which callers must assert before going on.
        form->Action(QLatin1String(command))->trigger();
        if (form->GraphList.isEmpty()) return nullptr;
        auto *g = dynamic_cast<TGraphForm *>(form->GraphList.last());
        if (!g) return nullptr;
        // With a layout name the output is built again after loading it, so that the boxes come
        // from the new styles; an empty name keeps the layout the command chose.
        if (!layout.isEmpty()) {
            g->GraphOutput->LoadLayout(layout, QString());
            g->RunBuilder(true);
        }
        // onRun() reads the display lists and at() reads the zoom and the page offset, so the
        // lists are prepared, the page fitted and pending events handled before a test computes a
        // pixel.
        g->PrepareAllDisplayLists();
        g->PreviewZoomFit();
        QApplication::processEvents();
        return g;
    }

    // Gathers the person boxes generation by generation, both ends included, so the order is
    // stable and reps[0] belongs to the lowest generation that has one. Other kinds of boxes are
    // skipped, and an output that is not a tree gives an empty list. The pointers are borrowed
    // from the output.
    QList<TIndiRep *> persons(TGraphForm *g)
    {
        QList<TIndiRep *> list;
        auto *tree = dynamic_cast<TGraphTree *>(g->GraphOutput);
        if (!tree) return list;
        for (int gen = tree->genmin; gen <= tree->genmax; ++gen)
            for (TRep *r : tree->Generation(gen))
                if (auto *ir = dynamic_cast<TIndiRep *>(r)) list.append(ir);
        return list;
    }

    // The preview's pixel of a point on the page in mm.
    QPoint at(TGraphForm *g, double xmm, double ymm)
    {
        // Adds the scaled distance to the corner of the first page. With 4 pixels per mm and a
        // zoom of 0.5, a point 10 mm from the left lies 10 * 4 * 0.5 = 20 pixels right of the page
        // offset. Both scales depend on the current view, so a pixel must be computed again after
        // zooming or scrolling.
        TQuorPrintPreview *pv = g->QuorPrintPreview1;
        const QPoint P = pv->PageOffset(0);
        return QPoint(P.x() + int(std::lround(xmm * pv->HorzDpmm() * pv->Zoom())),
                      P.y() + int(std::lround(ymm * pv->VertDpmm() * pv->Zoom())));
    }
    // A point inside the box but on none of its text runs.
    QPoint onBox(TGraphForm *g, TLayoutRep *r) { return at(g, r->posx + 0.3, r->posy + 0.3); }
    // The middle of one of the box's text runs.
    QPoint onRun(TGraphForm *g, TLayoutRep *r, int entry)
    {
        // Run positions are relative to the box. For a box at 50 mm with a run starting at 2 mm
        // and 10 mm wide, the point is 50 + 2 + 5 = 57 mm. The entry must be a valid index into
        // the display list.
        const TRenderListEntry *e = r->displaylist->GetItem(entry);
        return at(g, r->posx + e->xmm + e->wmm / 2, r->posy + e->ymm + e->hmm / 2);
    }

    // Delivers one mouse event synchronously, so its effects can be checked on return. Qt
    // separates the button that caused the event from the buttons held after it: a move has no
    // causing button but still lists the left one as held, while a release names the left button
    // and lists none.
    static void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    // Press and release share one point with no move between them, which keeps the gesture from
    // counting as a drag.
    static void click(QWidget *w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, mods);
        send(w, QEvent::MouseButtonRelease, pos, Qt::NoButton, mods);
    }
    static void drag(QWidget *w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
        // Ten moves give the preview a gradual drag instead of one jump. Multiplying before
        // dividing makes the last step land exactly on the target: for a distance of (-60, -40)
        // the first move is at (-6, -4) and the tenth at (-60, -40).
        for (int k = 1; k <= 10; ++k)
            send(w, QEvent::MouseMove, from + (to - from) * k / 10, Qt::LeftButton, mods);
        send(w, QEvent::MouseButtonRelease, to, Qt::NoButton, mods);
    }

    // Gives an empty string when the format tab is not on the ribbon, so comparing it with a real
    // caption also proves that the tab is shown.
    QString formatCaption() const
    {
        return form->Ribbon1->HasTab(form->PageFormat) ? form->PageFormat->Caption() : QString();
    }

    // Owned by the fixture and created anew for each test; TearDown releases it explicitly because
    // the tree must outlive it.
    std::unique_ptr<TMainForm> form;
};

// Selection belongs to the style block and not to one person, so boxes of different persons are
// clicked in turn and are expected to act on the same block.
TEST_F(GraphSelectionTest, ClickAndCtrlClickOnAPersonBox)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    const QList<TIndiRep *> reps = persons(g);
    ASSERT_GE(reps.size(), 3);
    // One contents object serves all persons; its basic frame carries the selected flag checked
    // below.
    TRenderContents *indi = g->GraphOutput->rendersettings->IndiContents.get();
    QWidget *pv = g->QuorPrintPreview1;

    click(pv, onBox(g, reps[0]));
    ASSERT_TRUE(g->sel_framec.contains(indi));
    EXPECT_TRUE(indi->basicframe->selected);
    // Each selection is kept as two lists side by side, the frames or fonts and the contents they
    // belong to, so their lengths must agree.
    EXPECT_EQ(g->sel_frames.size(), g->sel_framec.size());
    EXPECT_EQ(g->sel_fonts.size(), g->sel_fontc.size());
    EXPECT_FALSE(g->sel_fonts.isEmpty());
    EXPECT_TRUE(g->IsEditing(reps[1])) << "the block is selected for every person";
    EXPECT_EQ(form->Ribbon1->ActivePage(), form->PageFormat);
    EXPECT_EQ(formatCaption(), StripAmpersand(GetText(5684)));
    EXPECT_TRUE(form->Action(QStringLiteral("FrameSelectIndi"))->isChecked());

    // Ctrl-click takes the box out, a second one puts it back.
    click(pv, onBox(g, reps[1]), Qt::ControlModifier);
    // The first click was on reps[0] and this one on reps[1], yet the selection becomes empty,
    // because both boxes stand for the same block.
    EXPECT_TRUE(g->sel_frames.isEmpty());
    EXPECT_TRUE(g->sel_fonts.isEmpty());
    EXPECT_FALSE(indi->basicframe->selected);
    click(pv, onBox(g, reps[1]), Qt::ControlModifier);
    EXPECT_TRUE(g->sel_framec.contains(indi));
    EXPECT_TRUE(indi->basicframe->selected);

    // A plain click on a text run replaces the selection by that run and its box.
    click(pv, onRun(g, reps[2], 0));
    // The item under the mouse is remembered by the click; the next checks use it to know which
    // run was hit.
    ASSERT_NE(g->mouse_content, nullptr);
    // An item contributes its basic font plus one per conditional variant, so an item with two
    // variants gives 3 entries and one without variants gives 1.
    EXPECT_EQ(g->sel_fontc.size(), g->mouse_content->conditionalfonts ? 1 + g->mouse_content->conditionalfonts->Count() : 1);
    EXPECT_TRUE(g->sel_fontc.contains(g->mouse_content));
    EXPECT_TRUE(g->sel_framec.contains(indi));
    // A click without movement must not leave the preview in its panning state.
    EXPECT_EQ(g->QuorPrintPreview1->TrackGrab(), false);
}

TEST_F(GraphSelectionTest, TheBackgroundIsSelectedByNameOnly)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    // Something has to be selected first, otherwise the empty lists after the click would prove
    // nothing.
    g->SelectFrameByName(QStringLiteral("indi"), false);
    ASSERT_FALSE(g->sel_frames.isEmpty());
    // Blank paper: far from every box, on the page.
    const QList<TIndiRep *> reps = persons(g);
    // Finds the lowest bottom edge of the person boxes. If the last box starts at 100 mm and is 20
    // mm high, maxy is 120 and the click goes to 122 mm, 2 mm from the left edge of the page.
    double maxy = 0;
    for (TIndiRep *r : reps) maxy = std::max(maxy, r->posy + r->dy);
    const QPoint blank = at(g, 2, maxy + 2);
    // A pixel outside the widget could not be a real click, so the fitted page must leave the
    // blank spot in view.
    ASSERT_TRUE(g->QuorPrintPreview1->rect().contains(blank));
    click(g->QuorPrintPreview1, blank);
    EXPECT_TRUE(g->sel_frames.isEmpty());
    EXPECT_TRUE(g->sel_fonts.isEmpty());
    // An empty selection takes the format tab off the ribbon and brings the layout page to the
    // front.
    EXPECT_EQ(form->Ribbon1->ActivePage(), form->PageLayout);
    EXPECT_FALSE(form->Ribbon1->HasTab(form->PageFormat));

    // The command reaches the background block that the click on blank paper did not select.
    form->Action(QStringLiteral("FrameSelectBackground"))->trigger();
    EXPECT_TRUE(g->IsContentSelected(QStringLiteral("background")));
    EXPECT_EQ(formatCaption(), StripAmpersand(GetText(5680)));
}

// Compares the two states of the sex switch on the same text run: off picks only the font and
// frame that apply to the clicked person, on picks the basic style together with its variants.
TEST_F(GraphSelectionTest, WithoutSelectBySexAClickTakesTheVariantOfThatPerson)
{
    TGraphForm *g = open("ChartDescendants", QStringLiteral("Color"));
    ASSERT_NE(g, nullptr);
    TRenderContents *indi = g->GraphOutput->rendersettings->IndiContents.get();
    // A woman's box and the run of her first names, which has a variant per sex.
    TIndiRep *woman = nullptr;
    // The loop does not stop at a match, so the last woman in generation order is used.
    for (TIndiRep *r : persons(g))
        if (r->GetInfo(QStringLiteral("SEX"), nullptr) == u"F") woman = r;
    ASSERT_NE(woman, nullptr);
    int entry = -1;
    // Stops at the first run whose item has at least one conditional font. Entries with a negative
    // idx point to no content item and must be skipped before GetItem is called with it.
    for (int i = 0; i < woman->displaylist->Count() && entry < 0; ++i) {
        const int idx = woman->displaylist->GetItem(i)->idx;
        if (idx >= 0 && indi->GetItem(idx)->conditionalfonts && indi->GetItem(idx)->conditionalfonts->Count() > 0)
            entry = i;
    }
    ASSERT_GE(entry, 0);
    TRenderContent *item = indi->GetItem(woman->displaylist->GetItem(entry)->idx);
    // The font this woman is drawn with. It has to differ from the basic font, or the checks below
    // could not tell a variant from the base style.
    TRenderFont *hers = item->RenderFont(woman);
    ASSERT_NE(hers, item->basicfont.get()) << "the layout colours women by a variant";

    g->PreviewSexSelect->setChecked(false);
    click(g->QuorPrintPreview1, onRun(g, woman, entry));
    // The whole list is compared, so a basic font or a second variant in the selection would fail
    // as well.
    EXPECT_EQ(g->sel_fonts, QList<TRenderFont *>{hers});
    EXPECT_FALSE(item->basicfont->selected);
    EXPECT_EQ(g->sel_frames, QList<TRenderFrame *>{indi->Frame(woman)});

    // With it on, the whole style of the item and of the box.
    g->PreviewSexSelect->setChecked(true);
    click(g->QuorPrintPreview1, onRun(g, woman, entry));
    // The basic font counts once and each variant once: with two variants, 3 fonts are expected
    // where the click before gave 1.
    EXPECT_EQ(g->sel_fonts.size(), 1 + item->conditionalfonts->Count());
    EXPECT_TRUE(item->basicfont->selected);
    EXPECT_TRUE(indi->basicframe->selected);
}

TEST_F(GraphSelectionTest, AltRectangleSelectsTheBlockOnceAndAPlainDragPans)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    const QList<TIndiRep *> reps = persons(g);
    ASSERT_GE(reps.size(), 3);
    // Starting values far outside any page let the first box replace all four bounds; the loop
    // then widens them to enclose three boxes.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int i = 0; i < 3; ++i) {
        x0 = std::min(x0, reps[i]->posx);
        y0 = std::min(y0, reps[i]->posy);
        x1 = std::max(x1, reps[i]->posx + reps[i]->dx);
        y1 = std::max(y1, reps[i]->posy + reps[i]->dy);
    }
    QWidget *pv = g->QuorPrintPreview1;
    // A margin of 1 mm on every side puts the three boxes fully inside the rectangle.
    drag(pv, at(g, x0 - 1, y0 - 1), at(g, x1 + 1, y1 + 1), Qt::AltModifier);
    TRenderFrame *frame = g->GraphOutput->rendersettings->IndiContents->basicframe.get();
    // Three boxes were enclosed but they share one frame, which may appear in the selection only
    // once.
    EXPECT_EQ(g->sel_frames.count(frame), 1);
    // A set drops repeated pointers, so equal sizes mean that neither list holds a duplicate.
    EXPECT_EQ(QSet<TRenderFrame *>(g->sel_frames.begin(), g->sel_frames.end()).size(), g->sel_frames.size());
    EXPECT_EQ(QSet<TRenderFont *>(g->sel_fonts.begin(), g->sel_fonts.end()).size(), g->sel_fonts.size());
    // Releasing the button ends the rectangle: the rubber band is hidden and margin tracking is
    // on.
    EXPECT_FALSE(g->RubberBand->isVisible());
    EXPECT_TRUE(g->QuorPrintPreview1->TrackMargins());

    // A plain drag moves the page and leaves the selection alone.
    g->SetPreviewZoom(3);
    // The zoom changes the scroll range, so pending events are handled before the starting scroll
    // position is read.
    QApplication::processEvents();
    const QList<TRenderFrame *> before = g->sel_frames;
    const int h = g->QuorPrintPreview1->ScrollHPosition(), v = g->QuorPrintPreview1->ScrollVPosition();
    const QPoint mid = pv->rect().center();
    drag(pv, mid, mid - QPoint(60, 40));
    EXPECT_EQ(g->sel_frames, before);
    // Movement along one axis is enough, since the page may have room to scroll in only one
    // direction.
    EXPECT_TRUE(g->QuorPrintPreview1->ScrollHPosition() != h || g->QuorPrintPreview1->ScrollVPosition() != v);
    EXPECT_FALSE(g->QuorPrintPreview1->TrackGrab()) << "panning ends with the drag";
}

// Follows the selection through the ribbon commands: a command replaces what was selected,
// SelectFrameByName with true adds or removes a block, and the caption and check marks follow each
// step.
TEST_F(GraphSelectionTest, FrameSelectionCommandsAndTheFormatCaption)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    for (const char *n : {"FrameSelectIndi", "FrameSelectFam", "FrameSelectNone", "FrameSelectSubheaders",
                          "FormatContentsIndi1Standard", "FormatContentsIndi1Edit"})
        EXPECT_FALSE(form->NotYetAvailable(QLatin1String(n))) << n;

    form->Action(QStringLiteral("FrameSelectFam"))->trigger();
    EXPECT_TRUE(g->IsContentSelected(QStringLiteral("family")));
    EXPECT_FALSE(g->IsContentSelected(QStringLiteral("indi")));
    EXPECT_EQ(formatCaption(), StripAmpersand(GetText(5685)));
    EXPECT_EQ(form->Ribbon1->ActivePage(), form->PageFormat);

    // Passing true keeps the family block selected and adds the persons. With two kinds of block
    // selected the caption switches to a text of its own, and both commands show as checked.
    g->SelectFrameByName(QStringLiteral("indi"), true);
    EXPECT_EQ(formatCaption(), GetText(5689));
    EXPECT_TRUE(form->Action(QStringLiteral("FrameSelectIndi"))->isChecked());
    EXPECT_TRUE(form->Action(QStringLiteral("FrameSelectFam"))->isChecked());
    // Toggling a selected block takes it out again.
    g->SelectFrameByName(QStringLiteral("indi"), true);
    EXPECT_FALSE(g->IsContentSelected(QStringLiteral("indi")));

    // A tree uses one sub-header level: the others select nothing.
    form->Action(QStringLiteral("FrameSelectSubheaders"))->trigger();
    // The command for all sub-headers reaches only levels this output has, and it replaces the
    // family block selected earlier.
    EXPECT_TRUE(g->IsContentSelected(QStringLiteral("subheader")));
    EXPECT_FALSE(g->IsContentSelected(QStringLiteral("subheader2")));
    EXPECT_FALSE(g->HasContent(QStringLiteral("event")));
    EXPECT_FALSE(g->IsContentSelected(QStringLiteral("family")));

    form->Action(QStringLiteral("FrameSelectNone"))->trigger();
    EXPECT_TRUE(g->sel_frames.isEmpty());
    EXPECT_EQ(form->Ribbon1->ActivePage(), form->PageLayout);
    EXPECT_FALSE(form->Ribbon1->HasTab(form->PageFormat));
}

TEST_F(GraphSelectionTest, TheFrameSelectionBarShowsTheBlocksOfTheOutput)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    form->EnableMenus(false);
    TQuorRibbonGroup *group = form->Group(QStringLiteral("RibbonGroupLayoutSelectFrame"));
    // The second pass proves that rebuilding replaces the buttons: had the old ones stayed, the
    // list would hold 14 names instead of 7.
    for (int pass = 0; pass < 2; ++pass) {
        form->RebuildFrameSelectPanel();
        QApplication::processEvents(); // removed buttons go
        QStringList shown;
        // Buttons are compared by the object name of their action, in display order, so a changed
        // order fails too.
        for (QToolButton *b : group->Buttons()) shown << b->defaultAction()->objectName();
        EXPECT_EQ(shown, QStringList({"FrameSelectIndi", "FrameSelectFam", "FrameSelectSubheaders", "FrameSelectDash",
                                      "FrameSelectHeader", "FrameSelectBackground", "FrameSelectFooter"}));
    }
    EXPECT_TRUE(form->FrameSelectPanelLog.startsWith(QStringLiteral("RebuildFrameSelectPanel ")));
    QToolButton *indi = group->Buttons().first();
    // Even in the large variant only some buttons grow: the first becomes large while the last
    // stays small.
    form->SetRibbonGroupVariant(group, rgvLarge);
    EXPECT_EQ(group->ButtonSize(indi), bsLarge);
    EXPECT_EQ(group->ButtonSize(group->Buttons().last()), bsSmall);
    ASSERT_NE(indi->menu(), nullptr);
    QStringList items;
    // Separators here carry a heading, so they are listed by their text, the other entries by
    // object name. The expected list therefore checks headings, commands and order together.
    for (QAction *a : indi->menu()->actions()) items << (a->isSeparator() ? a->text() : a->objectName());
    EXPECT_EQ(items, QStringList({GetText(5620), "FormatContentsIndi1Standard", "FormatContentsIndi1StandardPlusOccupation",
                                  "FormatContentsIndi1StandardPlusPhoto", "FormatContentsIndi1Extended",
                                  "FormatContentsIndi1Complete", "FormatContentsIndi1Edit", GetText(1953),
                                  "FrameSelectIndi"}));
    // Index 2 is the sub-header button, as the order checked above fixes it.
    QToolButton *sub = group->Buttons()[2];
    const QList<QAction *> subItems = sub->menu()->actions();
    EXPECT_EQ(subItems.last()->objectName(), QStringLiteral("FrameSelectSubheader4"));
    EXPECT_FALSE(form->Action(QStringLiteral("FrameSelectSubheader2"))->isVisible()) << "a tree has one level";

    // Clicking the button selects; the arrow opens the presets.
    indi->click();
    EXPECT_TRUE(g->IsContentSelected(QStringLiteral("indi")));
}

// Each preset replaces all items of a block. The steps build on each other, since later ones count
// on the items an earlier preset left behind.
TEST_F(GraphSelectionTest, ContentPresetsFillTheBlock)
{
    TGraphForm *g = open("ChartDescendants");
    ASSERT_NE(g, nullptr);
    TRenderSettings &rs = *g->GraphOutput->rendersettings;
    g->SelectFrameByName(QStringLiteral("indi"), false);
    ASSERT_FALSE(g->sel_fonts.isEmpty());

    form->Action(QStringLiteral("FormatContentsIndi1Standard"))->trigger();
    QStringList items;
    // An item with newline set and no info string is a pure line break and is written as a bar,
    // which makes the line structure part of the comparison.
    for (int i = 0; i < rs.IndiContents->Count(); ++i) {
        const TRenderContent *c = rs.IndiContents->GetItem(i);
        items << (c->newline && c->infostr.isEmpty() ? QStringLiteral("|") : c->infostr);
        EXPECT_EQ(c->alignment, raCenter);
    }
    EXPECT_EQ(items, QStringList({"PREFIX", "FIRSTNAMES", "|", "SPREFIX", "LASTNAME", "SUFFIX", "|", "BIRT.\"*\"",
                                  "BIRT.DATE", "BIRT.LOCATION", "|", "DEAT.\"\u2020\"", "DEAT.DATE",
                                  "DEAT.LOCATION"}));
    // A preset counts as a change to the layout, just like editing it by hand.
    EXPECT_TRUE(g->GraphOutput->LayoutModified);
    // The preset selects the block again, with its new items.
    EXPECT_TRUE(g->IsContentSelected(QStringLiteral("indi")));
    // Compared by address: each selected content must be one of the items the block holds now, not
    // one that the preset replaced.
    for (TRenderContent *c : g->sel_fontc) {
        bool ofBlock = false;
        for (int i = 0; i < rs.IndiContents->Count(); ++i) ofBlock = ofBlock || rs.IndiContents->GetItem(i) == c;
        EXPECT_TRUE(ofBlock);
    }

    // A photo item brings a frame of its own; a later preset frees it and keeps no pointer to it.
    form->Action(QStringLiteral("FormatContentsIndi1StandardPlusPhoto"))->trigger();
    ASSERT_NE(rs.IndiContents->GetItem(0)->frame, nullptr);
    EXPECT_EQ(rs.IndiContents->GetItem(0)->frame->WidthMode, smConstant);
    // Selects the photo item so that its own frame is in the selection just before the next preset
    // removes that item.
    g->SelectMouse(persons(g).first(), rs.IndiContents->GetItem(0), false);
    ASSERT_TRUE(g->sel_frames.contains(rs.IndiContents->GetItem(0)->frame.get()));
    form->Action(QStringLiteral("FormatContentsIndi1Standard"))->trigger();
    // Reading the flag goes through every stored pointer, so the selection may contain only frames
    // that still exist and are marked selected.
    for (TRenderFrame *f : g->sel_frames) EXPECT_TRUE(f->selected);

    form->Action(QStringLiteral("FormatContentsHeaderComplete"))->trigger();
    items.clear();
    for (int i = 0; i < rs.HeaderContents->Count(); ++i) {
        const TRenderContent *c = rs.HeaderContents->GetItem(i);
        items << (c->newline && c->infostr.isEmpty() ? QStringLiteral("|") : c->infostr);
    }
    EXPECT_EQ(items, QStringList({"TITLE", "|", "SUBM.NAME", "|", "FILENAME", "|", "DATE", "|", "PAGENO"}));
    EXPECT_EQ(rs.HeaderContents->GetItem(0)->basicfont->size, 18);

    // A cancelled title question leaves the header as it was; an answer becomes a constant.
    g->AskText = [](int, QString &) { return false; };
    form->Action(QStringLiteral("FormatContentsHeaderUserTitle"))->trigger();
    // The 9 are the items of the complete header checked above, five fields and four line breaks.
    EXPECT_EQ(rs.HeaderContents->Count(), 9);
    // The callback gets the number of the question text and hands the answer back through the
    // reference; true confirms it.
    g->AskText = [](int id, QString &text) {
        EXPECT_EQ(id, 8571);
        text = QStringLiteral("Our family");
        return true;
    };
    form->Action(QStringLiteral("FormatContentsHeaderUserTitle"))->trigger();
    ASSERT_EQ(rs.HeaderContents->Count(), 1);
    // Quotes mark the info string as literal text, so the answer Our family is stored with a quote
    // on each side.
    EXPECT_EQ(rs.HeaderContents->GetItem(0)->infostr, QStringLiteral("\"Our family\""));

    form->Action(QStringLiteral("FormatContentsBackgroundNone"))->trigger();
    EXPECT_EQ(rs.BackgroundContents->Count(), 0);
    // A block without items can still be selected, since its frame remains.
    EXPECT_TRUE(g->IsContentSelected(QStringLiteral("background")));
}

// The same preset name gives other items in a list: a number item leads, the line breaks are gone
// and the alignment is left, where the tree centres its items.
TEST_F(GraphSelectionTest, AncestorListPresets)
{
    TGraphForm *g = open("ReportAncestors");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GraphOutput->graphtype, gtAncestorsList);
    TRenderSettings &rs = *g->GraphOutput->rendersettings;
    g->ContentPresetByName(QStringLiteral("indi"), QStringLiteral("STANDARD"));
    QStringList items;
    for (int i = 0; i < rs.IndiContents->Count(); ++i) {
        items << rs.IndiContents->GetItem(i)->infostr;
        EXPECT_EQ(rs.IndiContents->GetItem(i)->alignment, raLeft);
    }
    EXPECT_EQ(items, QStringList({"KEKULE", "PREFIX", "FIRSTNAMES", "SPREFIX", "LASTNAME", "SUFFIX", "BIRT.\"*\"",
                                  "BIRT.DATE", "BIRT.LOCATION", "DEAT.\"\u2020\"", "DEAT.DATE", "DEAT.LOCATION"}));
    // Set to true first, so that the check below shows the preset switching it off and not merely
    // a default.
    rs.CreateFamilyFrames = true;
    g->ContentPresetByName(QStringLiteral("family"), QStringLiteral("NONE"));
    EXPECT_FALSE(rs.CreateFamilyFrames);
    EXPECT_EQ(rs.MarriageContents->Count(), 0);
}

// ------------------------------------------------------------------ summaries

std::unique_ptr<TRenderFrame> frame(bool line, TColor lc, float lw)
{
    // Only the border is set here; fill, shadow and the rest keep the defaults of TRenderFrame
    // until a test changes them.
    auto f = std::make_unique<TRenderFrame>();
    f->line = line;
    f->linecolor = lc;
    f->linewidth = lw;
    return f;
}

// Checks how frames with different borders are merged into the one colour and width the ribbon
// shows.
TEST(SelectionSummaryTest, Borders)
{
    auto a = frame(true, 0x0000FF, 2), b = frame(true, 0x00FF00, 2), c = frame(true, 0x0000FF, 3),
         d = frame(false, 0, 0);
    // Colour and width are merged separately: two frames of width 2 in different colours give
    // clNone but still 2, while equal colours with widths 2 and 3 keep the colour and give -1. A
    // width of 0 means no border at all, as opposed to the -1 for mixed widths.
    struct Case {
        QList<TRenderFrame *> frames;
        TColor color;
        double width;
    } cases[] = {
        {{a.get()}, 0x0000FF, 2},
        {{a.get(), b.get()}, clNone, 2},
        {{a.get(), c.get()}, 0x0000FF, -1},
        {{a.get(), d.get()}, clNone, -1},
        {{d.get()}, clNone, 0},
    };
    for (const Case &k : cases) {
        const TFrameSummary s = SummariseFrames(k.frames);
        EXPECT_EQ(s.borderColor, k.color) << k.frames.size();
        EXPECT_EQ(s.lineWidth, k.width) << k.frames.size();
    }
}

// Checks which single fill mode and colour stand for a set of frames.
TEST(SelectionSummaryTest, FillModes)
{
    using M = TOutputMenuState;
    auto none = frame(false, 0, 0);
    auto solid = frame(false, 0, 0);
    solid->fill = true;
    solid->fillcolor = 0x112233;
    auto solid2 = frame(false, 0, 0);
    solid2->fill = true;
    solid2->fillcolor = 0x445566;
    auto grad = frame(false, 0, 0);
    grad->fill = true;
    grad->fillcolor = 0x112233;
    grad->gradient = true;
    grad->gradientcolor = 0xFFFFFF;
    grad->gradientangle = 135;
    // A colorized picture takes its tint from linecolor although line is false, so the border
    // colour has a second use here.
    auto pic = frame(false, 0, 0);
    pic->fill = true;
    pic->picture = true;
    pic->colorize = true;
    pic->fillcolor = 0xFFFFFF;
    pic->linecolor = 0xBD814F;

    // An unfilled frame does not hide the fill of the others: solid with none stays solid in
    // 0x112233. Two different solid colours, or solid with gradient, give no mode. A colorized
    // picture is reported as such only when alone; next to an unfilled frame it becomes a plain
    // image without a colour.
    struct Case {
        QList<TRenderFrame *> frames;
        M::TFillMode mode;
        TColor fill;
    } cases[] = {
        {{none.get()}, M::csmTransparent, clNone},
        {{solid.get(), none.get()}, M::csmSolid, 0x112233},
        {{solid.get(), solid2.get()}, M::csmNone, clNone},
        {{solid.get(), grad.get()}, M::csmNone, clNone},
        {{grad.get()}, M::csmGradient, 0x112233},
        {{pic.get()}, M::csmColorizeImage, 0xFFFFFF},
        {{pic.get(), none.get()}, M::csmImage, clNone},
    };
    for (const Case &k : cases) {
        const TFrameSummary s = SummariseFrames(k.frames);
        EXPECT_EQ(s.fillMode, k.mode) << int(k.mode);
        EXPECT_EQ(s.fillColor, k.fill) << int(k.mode);
    }
    EXPECT_EQ(SummariseFrames({grad.get()}).gradientAngle, 135);
    EXPECT_EQ(SummariseFrames({pic.get()}).borderColor, 0xBD814Fu) << "a lone colorized picture shows its tint";
    // A second frame ends the special case of the lone picture, and the width is reported as
    // mixed.
    EXPECT_EQ(SummariseFrames({pic.get(), none.get()}).lineWidth, -1.0);
}

TEST(SelectionSummaryTest, Shadows)
{
    auto a = frame(false, 0, 0), b = frame(false, 0, 0), c = frame(false, 0, 0);
    for (TRenderFrame *f : {a.get(), b.get()}) {
        f->shadow = true;
        f->shadowcolor = 0;
        f->shadowxmm = 2;
        f->shadowymm = 2;
        f->shadowalpha = 0.5f;
    }
    // Only the opacity now differs between the two shadows. The summary still gives 0.5, the value
    // of the first frame, and not a marker for mixed values.
    b->shadowalpha = 0.8f;
    EXPECT_EQ(SummariseFrames({a.get(), b.get()}).shadowColor, 0u);
    EXPECT_DOUBLE_EQ(SummariseFrames({a.get(), b.get()}).shadowAlpha, 0.5);
    EXPECT_DOUBLE_EQ(SummariseFrames({a.get(), b.get()}).shadowXmm, 2);
    // Frame c never had its shadow switched on, and that alone is enough to drop the shadow
    // colour.
    EXPECT_EQ(SummariseFrames({a.get(), c.get()}).shadowColor, clNone) << "one box without a shadow";
}

// Checks how fonts and their items are merged for the ribbon, with the two lists given in matching
// order.
TEST(SelectionSummaryTest, Fonts)
{
    TRenderContent x(QStringLiteral("A"), raCenter), y(QStringLiteral("B"), raCenter), pic(QStringLiteral("P"));
    // Having a frame of its own is what makes the third item a picture item.
    pic.frame = std::make_unique<TRenderFrame>();
    x.basicfont->color = 0x0000FF;
    x.basicfont->Set(fsBold, true);
    y.basicfont->color = 0x00FF00;
    y.basicfont->Set(fsBold, true);
    // Deliberately not bold: if the picture item were counted, the common bold state below would
    // be lost.
    pic.basicfont->Set(fsBold, false);
    TFontSummary s = SummariseFonts({x.basicfont.get(), y.basicfont.get(), pic.basicfont.get()}, {&x, &y, &pic});
    EXPECT_EQ(s.counted, 2) << "a picture item is not counted";
    EXPECT_EQ(s.color, clNone);
    EXPECT_TRUE(s.bold);
    EXPECT_FALSE(s.italic);
    EXPECT_EQ(s.alignment, raCenter);
    EXPECT_EQ(s.name, x.basicfont->name);
    y.alignment = raLeft;
    y.basicfont->size = 14;
    s = SummariseFonts({x.basicfont.get(), y.basicfont.get()}, {&x, &y});
    // Differing alignments are reported as -1 and differing sizes as 0, neither of which is a
    // usable value.
    EXPECT_EQ(s.alignment, -1);
    EXPECT_EQ(s.size, 0);
    // An empty selection is valid input and simply counts nothing.
    EXPECT_EQ(SummariseFonts({}, {}).counted, 0);
}

} // namespace
