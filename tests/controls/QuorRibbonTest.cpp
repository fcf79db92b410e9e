/*
 * Drives the gallery and the colour swatches with simulated mouse events and the ribbon through
 * its methods, then checks the resulting state, signals and sizes. The gallery tests share a
 * fixture that records the index of each triggered action, so a list such as {1, 1} shows order
 * and repetition. Click positions and expected sizes follow from the widget sizes set in the tests
 * and from the 56 pixel items, so changing one means recomputing the others. The ribbon is never
 * shown, so its tests read layout state rather than on-screen visibility.
 */
#include "controls/QuorColorSwatch.h"
#include "controls/QuorRibbon.h"
#include "controls/QuorRibbonGallery.h"

#include <QAction>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{
// 20 items of 56 x 56, three to a row and two rows drawn.
struct GalleryFixture {
    TQuorRibbonGallery gallery;
    // Plain pointers: the gallery is the parent of the actions and deletes them.
    QList<QAction *> actions;
    QList<int> triggered;
    explicit GalleryFixture(int count = 20)
    {
        gallery.resize(200, 120);
        for (int i = 0; i < count; ++i) {
            auto *a = new QAction(QStringLiteral("Item %1").arg(i), &gallery);
            // The lambda captures this, so a fixture must stay where it was built and not be
            // copied or moved.
            QObject::connect(a, &QAction::triggered, [this, i] { triggered.append(i); });
            actions.append(a);
            gallery.AddItem(a);
        }
    }
    void click(const QPoint &p) { QTest::mouseClick(&gallery, Qt::LeftButton, {}, p); }
    // Only meaningful for a drawn item, since ItemRect is empty for the others.
    void clickItem(int index) { click(gallery.ItemRect(index).center()); }
};
} // namespace

TEST(QuorRibbonGallery, ScrollButtonsMoveByRowsAndTheMoreButtonOpensAllRows)
{
    GalleryFixture f;
    EXPECT_EQ(f.gallery.ItemsPerRow(), 3);
    EXPECT_FALSE(f.gallery.ItemRect(5).isEmpty());
    EXPECT_TRUE(f.gallery.ItemRect(6).isEmpty());
    // x = 192 lies in the button strip, as items must end before 200 - 17 = 183. The click goes
    // from row 0 to row 2, whose first item is 2 * 3 = 6; the up button then goes back one row, to
    // item 3.
    f.click(QPoint(192, 25)); // down
    EXPECT_EQ(f.gallery.FirstVisibleItem(), 6);
    EXPECT_EQ(f.gallery.CurrentRow(), 2);
    f.click(QPoint(192, 5)); // up
    EXPECT_EQ(f.gallery.FirstVisibleItem(), 3);
    f.click(QPoint(192, 45)); // more
    ASSERT_NE(f.gallery.Floating(), nullptr);
    // 20 items at three to a row need 7 rows, so the height is 7 * 56 + 8 = 400.
    EXPECT_EQ(f.gallery.Floating()->height(), 7 * 56 + 8);
    EXPECT_EQ(f.gallery.Floating()->width(), 202);
    EXPECT_EQ(f.gallery.FloatingGallery()->Style(), drgMenu);
    EXPECT_FALSE(f.gallery.FloatingGallery()->ShowScrollButtons());
    EXPECT_TRUE(f.triggered.isEmpty());
}

TEST(QuorRibbonGallery, ClicksSelectAndExecute)
{
    GalleryFixture f;
    f.clickItem(4);
    EXPECT_EQ(f.gallery.ItemIndex(), 4);
    f.clickItem(4); // the selected item of a persistent gallery does nothing
    EXPECT_EQ(f.triggered, QList<int>{4});

    GalleryFixture g;
    // Without persistence no item stays selected, so the second click on the same item triggers it
    // again.
    g.gallery.SetItemIndexPersistent(false);
    g.clickItem(1);
    g.clickItem(1);
    EXPECT_EQ(g.triggered, (QList<int>{1, 1}));
    EXPECT_EQ(g.gallery.ItemIndex(), -1);
}

TEST(QuorRibbonGallery, AChoiceInTheDropDownReachesTheParent)
{
    GalleryFixture f;
    QSignalSpy changes(&f.gallery, &TQuorRibbonGallery::Change);
    f.gallery.OpenDropDown();
    TQuorRibbonGallery *drop = f.gallery.FloatingGallery();
    ASSERT_NE(drop, nullptr);
    // Makes room for all 7 rows: item 17 sits in row 5, column 2, and would have an empty
    // rectangle, and so no place to click, if its row were not drawn.
    drop->resize(200, 7 * 56 + 6);
    QTest::mouseClick(drop, Qt::LeftButton, {}, drop->ItemRect(17).center());
    EXPECT_EQ(f.triggered, QList<int>{17});
    EXPECT_EQ(f.gallery.ItemIndex(), 17);
    EXPECT_EQ(changes.count(), 1);
}

TEST(QuorRibbonGallery, OnlyDrawnItemsAreHitAndNarrowGalleriesStayUsable)
{
    GalleryFixture f;
    // At 74 pixels an item in the first column is too wide to be drawn (2 + 56 < 74 - 17
    // fails), yet within the two pixels more that a hit test would allow.
    f.gallery.resize(74, 120);
    EXPECT_TRUE(f.gallery.ItemRect(0).isEmpty());
    EXPECT_EQ(f.gallery.ItemAt(QPoint(10, 10)), TQuorRibbonGallery::kNothing);
    f.click(QPoint(10, 10));
    EXPECT_TRUE(f.triggered.isEmpty());
    // Narrower than one item: one item per row, and a drop-down that fits nothing.
    f.gallery.resize(30, 120);
    EXPECT_EQ(f.gallery.ItemsPerRow(), 1);
    f.gallery.SetCurrentRow(2);
    EXPECT_EQ(f.gallery.FirstVisibleItem(), 2);
    f.gallery.SetPopupWidth(10);
    f.gallery.OpenDropDown();
    ASSERT_NE(f.gallery.Floating(), nullptr);
    // A popup of 10 pixels still gets one item per row, hence 20 rows and a height of 20 * 56 + 8
    // = 1128.
    EXPECT_EQ(f.gallery.Floating()->height(), 20 * 56 + 8);
}

TEST(QuorRibbonGallery, IndexOfFindsTheFirstCaption)
{
    GalleryFixture f(0);
    f.gallery.AddItem(nullptr, QStringLiteral("A"));
    f.gallery.AddItem(nullptr, QStringLiteral("B"));
    f.gallery.AddItem(nullptr, QStringLiteral("B"));
    // Of two equal captions the lower index wins, and the comparison is case-sensitive.
    EXPECT_EQ(f.gallery.IndexOf(QStringLiteral("B")), 1);
    EXPECT_EQ(f.gallery.IndexOf(QStringLiteral("b")), -1);
}

TEST(QuorColorSwatches, PalettesAndHits)
{
    TQuorColorSwatches s;
    s.SetColorPalette(cpDesign);
    ASSERT_EQ(s.Swatches().size(), 60);
    EXPECT_EQ(s.Swatches()[4], 0xBD814Fu); // 4F81BD with red in the low byte
    s.SetColorPalette(cpStandard);
    EXPECT_EQ(s.Swatches().size(), 10);
    // Back to the 60 colours, because the cases below expect indices up to 50.
    s.SetColorPalette(cpDesign);
    struct Case {
        bool separate;
        QPoint p;
        int index;
    } cases[] = {
        {false, {4, 4}, 0},    {false, {20, 4}, 1},   {false, {4, 17}, 10},  {false, {168, 4}, 9},
        {false, {175, 4}, -1}, {false, {4, 84}, -1},  {false, {-1, 4}, -1},  {true, {4, 17}, 0},
        {true, {4, 18}, 0},    {true, {4, 19}, 10},   {true, {4, 80}, 50},
    };
    // An index is row * 10 + column. With the first row set apart, y = 17 and 18 still hit row 0
    // and row 1 starts at 19; otherwise y = 17 is already row 1, index 10.
    for (const Case &c : cases) {
        s.SetFirstRowSeperate(c.separate);
        EXPECT_EQ(s.SwatchAt(c.p), c.index) << c.separate << " " << c.p.x() << "," << c.p.y();
    }
}

TEST(QuorColorSwatches, AClickReportsOnPressAndRelease)
{
    TQuorColorSwatches s;
    s.SetColorPalette(cpStandard);
    s.show();
    QSignalSpy chosen(&s, &TQuorColorSwatches::SelectColor);
    QSignalSpy hover(&s, &TQuorColorSwatches::Hover);
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(20, 5));
    // One signal comes from the press and one from the release, so a receiver must cope with
    // getting the same choice twice.
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(s.Color(), s.Swatches()[1]);
    // Moving onto a swatch and off it again reports its colour, then none.
    QTest::mouseMove(&s, QPoint(4, 5));
    ASSERT_FALSE(hover.isEmpty());
    EXPECT_EQ(hover.last().at(1).value<quint32>(), s.Swatches()[0]);
    QTest::mouseMove(&s, QPoint(4, 60));
    EXPECT_EQ(hover.last().at(1).value<quint32>(), TQuorColorSwatches::NoColor);
}

TEST(QuorRibbon, GroupsShrinkFromLargeToSmall)
{
    TQuorRibbon ribbon;
    TQuorRibbonPage *page = ribbon.AddPage(QStringLiteral("P"), QStringLiteral("Page"));
    TQuorRibbonGroup *g = page->AddGroup(QStringLiteral("G"));
    g->SetCaption(QStringLiteral("Group"));
    QList<QToolButton *> buttons;
    for (const char *t : {"New Person", "Edit Person", "Delete Person", "Find Duplicates"})
        buttons.append(g->AddButton(new QAction(QLatin1String(t), g), bsLarge));
    // The widths are measured from the widest form to the narrowest: large buttons, small ones
    // with captions, then small ones without. Each step builds on the one before, so their order
    // matters.
    const int large = g->RequiredWidth();
    for (QToolButton *b : buttons) g->SetButtonSize(b, bsSmall);
    const int medium = g->RequiredWidth();
    for (QToolButton *b : buttons) g->SetButtonCaption(b, false);
    const int small = g->RequiredWidth();
    EXPECT_GT(large, medium);
    EXPECT_GT(medium, small);
    // A hidden action takes its button out of the layout.
    buttons[3]->defaultAction()->setVisible(false);
    g->Realign();
    // isHidden is asked rather than isVisible, which would be false for every button here because
    // the ribbon itself is never shown.
    EXPECT_TRUE(buttons[3]->isHidden());
    // Collapsed, the group is one button.
    g->SetVariant(rgvCollapsed);
    EXPECT_TRUE(buttons[0]->isHidden());
    EXPECT_LT(g->RequiredWidth(), medium);
}

TEST(QuorRibbon, TabsFollowPageOrderWithTheirOwnMnemonics)
{
    TQuorRibbon ribbon;
    TQuorRibbonPage *start = ribbon.AddPage(QStringLiteral("S"), QStringLiteral("Start"));
    TQuorRibbonPage *map = ribbon.AddPage(QStringLiteral("M"), QStringLiteral("Map"));
    TQuorRibbonPage *layout = ribbon.AddPage(QStringLiteral("L"), QStringLiteral("Layout"));
    ribbon.HideTab(map);
    ribbon.SetActivePage(layout);
    ribbon.ShowTab(map);
    // Map returns to its place between the others instead of going to the end, and showing it does
    // not take the activation from Layout.
    EXPECT_EQ(ribbon.TabPages(), (QList<TQuorRibbonPage *>{start, map, layout}));
    EXPECT_EQ(ribbon.ActivePage(), layout);
    EXPECT_EQ(ribbon.TabBar()->tabText(0), QStringLiteral("&Start"));
    EXPECT_EQ(ribbon.TabBar()->tabText(1), QStringLiteral("&Map"));
    EXPECT_EQ(ribbon.TabBar()->tabText(2), QStringLiteral("&Layout"));
    TQuorRibbonPage *medium = ribbon.AddPage(QStringLiteral("D"), QStringLiteral("Medium"));
    // Map already uses M, so Medium falls back to its next letter, e.
    EXPECT_EQ(ribbon.TabBar()->tabText(ribbon.TabPages().indexOf(medium)), QStringLiteral("M&edium"));
    ribbon.HideTab(layout);
    // Hiding the active tab must activate another one; here it is the first.
    EXPECT_EQ(ribbon.ActivePage(), start);
    EXPECT_TRUE(ribbon.SetDocumentName(QStringLiteral("tree*")));
    // The result tells whether the name changed, so setting the same name again returns false.
    EXPECT_FALSE(ribbon.SetDocumentName(QStringLiteral("tree*")));
}

TEST(QuorRibbon, AWidePageScrolls)
{
    TQuorRibbon ribbon;
    TQuorRibbonPage *page = ribbon.AddPage(QStringLiteral("P"), QStringLiteral("Page"));
    for (int k = 0; k < 6; ++k) {
        TQuorRibbonGroup *g = page->AddGroup(QStringLiteral("G%1").arg(k));
        g->AddButton(new QAction(QStringLiteral("A long caption %1").arg(k), g), bsLarge);
    }
    page->resize(200, 100);
    ASSERT_GT(page->ContentWidth(), 200);
    page->ScrollBy(10000);
    // The offset stops where the content's end meets the visible part, which is 32 pixels narrower
    // than the page: content of 500 would stop at 500 - 168 = 332.
    EXPECT_EQ(page->ScrollOffset(), page->ContentWidth() - (200 - 32));
    page->ScrollBy(-100000);
    EXPECT_EQ(page->ScrollOffset(), 0);
    page->resize(2000, 100);
    // The content now fits into the page, so there is nothing to scroll and the offset stays 0.
    page->ScrollBy(50);
    EXPECT_EQ(page->ScrollOffset(), 0);
}
