#include "controls/PrintDocument.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace
{

void setA4(TQuorPrintDocument &d, double width, double height)
{
    d.SetWidth(width);
    d.SetHeight(height);
    d.SetPaperWidth(210);
    d.SetPaperHeight(297);
    d.SetPageOverlap(5);
    d.SetLeftMargin(10);
    d.SetRightMargin(10);
    d.SetTopMargin(10);
    d.SetBottomMargin(10);
    d.SetNumPages(1);
}

} // namespace

TEST(PrintDocument, TilesAcrossAndDown)
{
    struct Case {
        double width, height;
        int wide, high;
    } cases[] = {
        {210, 297, 1, 1},     // fits exactly
        {210.1, 297.1, 2, 2}, // a hair larger: two tiles
        {600, 297, 4, 1},     // (600 - 210) / 185 = 2.1 -> 4
        {395, 579, 3, 3},     // exactly one advance past the paper: 1 + 2
        {100, 100, 1, 1},
        {0, 0, 1, 1},
        {-50, -50, 1, 1},
    };
    for (const Case &c : cases) {
        TQuorPrintDocument d;
        setA4(d, c.width, c.height);
        EXPECT_EQ(d.PagesWide(), c.wide) << c.width;
        EXPECT_EQ(d.PagesHigh(), c.high) << c.height;
    }
}

TEST(PrintDocument, TileStartsFollowTheAdvance)
{
    TQuorPrintDocument d;
    setA4(d, 600, 297);
    EXPECT_DOUBLE_EQ(d.TileStartX(0), 10);
    EXPECT_DOUBLE_EQ(d.TileStartX(1), 10 + 185);
    EXPECT_DOUBLE_EQ(d.TileStartX(3), 10 + 3 * 185);
    EXPECT_DOUBLE_EQ(d.TileStartY(0), 10); // a single row starts at the top margin
}

// An overlap as large as the print area would make a zero or negative advance;
// the overlap used is cut so that each tile advances 1 mm.
TEST(PrintDocument, OverlapNeverStopsTheAdvance)
{
    for (double overlap : {190.0, 500.0, 1e12}) {
        TQuorPrintDocument d;
        setA4(d, 600, 297);
        d.SetPageOverlap(overlap);
        EXPECT_EQ(d.PagesWide(), 390 + 2) << overlap; // (600 - 210) / 1 + 2
        EXPECT_DOUBLE_EQ(d.TileStartX(2), 12) << overlap;
    }
    EXPECT_DOUBLE_EQ(EffectiveTileOverlap(210, 10, 10, 5), 5);
    EXPECT_DOUBLE_EQ(EffectiveTileOverlap(210, 10, 10, 189.5), 189);
    // A huge sheet gives a bounded count, not an overflow.
    EXPECT_GT(TileCount(1e300, 210, 10, 10, 5), 1000000);
}

TEST(PrintDocument, MarginSettersClampAndReport)
{
    struct Case {
        const char *name;
        void (TQuorPrintDocument::*set)(double);
        double (TQuorPrintDocument::*get)() const;
        double value, expected;
    } cases[] = {
        {"negative", &TQuorPrintDocument::SetLeftMargin, &TQuorPrintDocument::LeftMargin, -3, 0},
        {"left past paper", &TQuorPrintDocument::SetLeftMargin, &TQuorPrintDocument::LeftMargin, 500, 199},
        {"right past paper", &TQuorPrintDocument::SetRightMargin, &TQuorPrintDocument::RightMargin, 500, 199},
        {"top past paper", &TQuorPrintDocument::SetTopMargin, &TQuorPrintDocument::TopMargin, 500, 286},
        {"bottom past paper", &TQuorPrintDocument::SetBottomMargin, &TQuorPrintDocument::BottomMargin, 300, 286},
        {"in range", &TQuorPrintDocument::SetBottomMargin, &TQuorPrintDocument::BottomMargin, 25.5, 25.5},
    };
    for (const Case &c : cases) {
        TQuorPrintDocument d;
        setA4(d, 210, 297);
        int events = 0;
        QObject *sender = nullptr;
        d.OnMarginChange = [&](QObject *s) {
            ++events;
            sender = s;
        };
        (d.*c.set)(c.value);
        EXPECT_DOUBLE_EQ((d.*c.get)(), c.expected) << c.name;
        EXPECT_EQ(events, 1) << c.name;
        EXPECT_EQ(sender, &d) << c.name;
    }
}

TEST(PrintDocument, MarginEventsOnlyForNewValues)
{
    TQuorPrintDocument d;
    setA4(d, 210, 297);
    int events = 0;
    d.OnMarginChange = [&](QObject *) { ++events; };
    d.SetLeftMargin(10); // the current value
    EXPECT_EQ(events, 0);
    d.SetLeftMargin(300); // clamped to 199
    d.SetLeftMargin(400); // clamped again to the same 199: still reported
    EXPECT_EQ(events, 2);
    EXPECT_DOUBLE_EQ(d.LeftMargin(), 199);
}

// On paper smaller than the opposite margin the limit is negative; the margin
// stays 0 rather than going negative.
TEST(PrintDocument, MarginNeverNegativeOnTinyPaper)
{
    TQuorPrintDocument d;
    d.SetPaperWidth(5);
    d.SetRightMargin(4); // limit 5 - 0 - 1 = 4
    EXPECT_DOUBLE_EQ(d.RightMargin(), 4);
    d.SetPaperWidth(3);
    d.SetLeftMargin(2); // limit 3 - 4 - 1 < 0
    EXPECT_DOUBLE_EQ(d.LeftMargin(), 0);
}

TEST(PrintDocument, RenderPassesEverythingOn)
{
    TQuorPrintDocument d;
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    QObject sender;
    d.Render(&sender, &painter, 3, {1, 2}, 3.5, 4.5, 0.5); // no handler: nothing happens

    QObject *gotSender = nullptr;
    QPainter *gotCanvas = nullptr;
    int gotPage = 0;
    QPoint gotOffset;
    double h = 0, v = 0, z = 0;
    d.OnRender = [&](QObject *s, QPainter *c, int page, QPoint offset, double hd, double vd, double zoom) {
        gotSender = s;
        gotCanvas = c;
        gotPage = page;
        gotOffset = offset;
        h = hd;
        v = vd;
        z = zoom;
    };
    d.Render(&sender, &painter, 3, {1, 2}, 3.5, 4.5, 0.5);
    EXPECT_EQ(gotSender, &sender);
    EXPECT_EQ(gotCanvas, &painter);
    EXPECT_EQ(gotPage, 3);
    EXPECT_EQ(gotOffset, QPoint(1, 2));
    EXPECT_EQ(h, 3.5);
    EXPECT_EQ(v, 4.5);
    EXPECT_EQ(z, 0.5);
}
