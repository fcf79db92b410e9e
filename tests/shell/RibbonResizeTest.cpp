/*
 * Checks how a ribbon page chooses the size of its groups as its width changes. Group widths and
 * collapse orders are entered into one TRibbonResizeInfo, AdjustPage then sets the groups'
 * variants, and the tests read those back as one letter per group. Another part covers the entries
 * themselves, with the orders they are given, and a control that stretches into spare room.
 */
#include "shell/RibbonResize.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace
{
// A page of groups whose widths are set by hand, so that the choosing rule is
// seen apart from the measuring.
struct PageFixture {
    // Must be declared before page, whose initialiser calls it; members are built in the order of
    // declaration.
    TQuorRibbon ribbon;
    TQuorRibbonPage *page = ribbon.AddPage(QStringLiteral("RibbonPageTest"), QStringLiteral("Test"));
    QList<TQuorRibbonGroup *> groups;
    TRibbonResizeInfo info;

    TQuorRibbonGroup *add(int large, int medium, int small, int order)
    {
        TQuorRibbonGroup *g = page->AddGroup(QStringLiteral("G%1").arg(groups.size()));
        groups.append(g);
        info.SetGroupWidth(g, rgvLarge, large);
        info.SetGroupWidth(g, rgvMedium, medium);
        info.SetGroupWidth(g, rgvSmall, small);
        info.SetCollapseOrder(g, order);
        return g;
    }
    // Letters follow the order in which add was called, not the collapse order; C stands for
    // whatever is neither large, medium nor small.
    QString variants() const
    {
        QString r;
        for (TQuorRibbonGroup *g : groups)
            r += g->Variant() == rgvLarge ? 'L' : g->Variant() == rgvMedium ? 'M' : g->Variant() == rgvSmall ? 'S' : 'C';
        return r;
    }
};
} // namespace

TEST(RibbonResize, VariantsChangeInCollapseOrderAsThePageNarrows)
{
    PageFixture f;
    // Groups as on the Layout page: output 5, page 1, options 3, layouts 2, frames 4.
    f.add(100, 60, 30, 5);
    f.add(100, 60, 30, 1);
    f.add(100, 60, 30, 3);
    f.add(100, 60, 30, 2);
    f.add(100, 60, 30, 4);
    // Page width: 16 + 5 * 102 = 526 all large.
    struct Case {
        int width;
        // Each step down saves 40 or 30. At 525 the group of order 1 turns medium and the page
        // needs 486; at 485 order 2 follows, needing 446. Small sizes start only once all are
        // medium, at 325, and 16 + 5 * 32 = 176 is the narrowest fit.
        const char *variants;
    } cases[] = {{600, "LLLLL"}, {526, "LLLLL"}, {525, "LMLLL"}, {486, "LMLLL"}, {485, "LMLML"},
                 {445, "LMMML"}, {405, "LMMMM"}, {365, "MMMMM"}, {326, "MMMMM"}, {325, "MSMMM"},
                 {250, "MSSSM"}, {176, "SSSSS"}};
    for (const Case &c : cases) {
        f.info.AdjustPage(f.page, c.width);
        EXPECT_EQ(f.variants(), QLatin1String(c.variants)) << c.width;
    }
    // Even all small does not fit: the sizes stay as they were.
    f.info.AdjustPage(f.page, 600);
    f.info.AdjustPage(f.page, 100);
    EXPECT_EQ(f.variants(), QStringLiteral("LLLLL"));
}

TEST(RibbonResize, CollapseOrdersCompareAsNumbers)
{
    PageFixture f;
    // Keys 100 - order: "2", "11", "99"; as text "11" < "2" would shrink order 98 before 89.
    f.add(100, 50, 20, 98);
    f.add(100, 50, 20, 89);
    f.add(100, 50, 20, 1);
    // All large needs 322. With 282 the group of order 1 turns medium, needing 272; with 232
    // below, order 89 must follow, needing 222.
    f.info.AdjustPage(f.page, 16 + 3 * 102 - 40);
    EXPECT_EQ(f.variants(), QStringLiteral("LLM"));
    f.info.AdjustPage(f.page, 16 + 3 * 102 - 90);
    EXPECT_EQ(f.variants(), QStringLiteral("LMM"));
}

TEST(RibbonResize, ItemsGetCountedOrdersAndKeepThemWhenMeasuredAgain)
{
    PageFixture f;
    TQuorRibbonGroup *a = f.page->AddGroup(QStringLiteral("A"));
    TQuorRibbonGroup *b = f.page->AddGroup(QStringLiteral("B"));
    f.info.SetGroupWidths(a);
    f.info.SetGroupWidths(b);
    EXPECT_EQ(f.info.FindGroup(a)->collapseorder, 98);
    EXPECT_EQ(f.info.FindGroup(b)->collapseorder, 97);
    f.info.SetCollapseOrder(a, 3);
    // Measuring again updates the existing entry, so the order set by hand survives and the count
    // stays at two.
    f.info.SetGroupWidths(a);
    EXPECT_EQ(f.info.FindGroup(a)->collapseorder, 3);
    EXPECT_EQ(f.info.Items.size(), 2);
    f.info.RemoveGroup(a);
    EXPECT_EQ(f.info.FindGroup(a), nullptr);
    // A resizable control's item starts with order 0; maximum 0 means 4096.
    TQuorRibbonGroup *c = f.page->AddGroup(QStringLiteral("C"));
    f.info.AddResizableControl(c, new QWidget(c), 0, 200);
    EXPECT_EQ(f.info.FindGroup(c)->collapseorder, 0);
    EXPECT_EQ(f.info.FindGroup(c)->resizingmaxwidth, 4096);
}

TEST(RibbonResize, ResizableControlTakesTheSpareRoomWithinItsLimits)
{
    PageFixture f;
    TQuorRibbonGroup *g = f.add(300, 250, 200, 5);
    auto *gallery = new QWidget;
    g->AddControl(gallery);
    f.info.AddResizableControl(g, gallery, 424, 200);
    struct Case {
        int width, expected;
    } cases[] = {{318, 200}, {400, 282}, {1000, 424}, {100, 200}};
    // The large group needs 16 + 302 = 318, which leaves the control its minimum of 200. At 400
    // the 82 spare pixels make it 282; at 1000 the maximum of 424 holds it back.
    for (const Case &c : cases) {
        f.info.AdjustPage(f.page, c.width);
        EXPECT_EQ(gallery->width(), c.expected) << c.width;
    }
}
