/*
 * Checks the print preview widget: where pages lie on screen, which page a point belongs to, how
 * scrolling, zooming and fitting move the view, and what the mouse does to margins, paper and the
 * current page. Each test starts from ten A4 pages in one column, in a view of 800 x 600 pixels at
 * zoom 1. Expected pixels are worked out from millimetres, the zoom and a fixed border of 25
 * pixels on each side. Painting goes through an off-screen grab, and the document's render handler
 * notes which pages were asked for. Page numbers start at 1, while PageAt and PageOffset count
 * from 0.
 */
#include "controls/PrintPreview.h"

#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

using enum TQuorPrintPreview::TTrackMode;

// Pixels per millimetre at 96 dpi, about 3.78. The expected pixels hold only on a screen of that
// resolution, which the first test asserts.
constexpr double Dpmm = 96 / 25.4;

// The preview is declared after the document it points to, so it is destroyed first.
struct PreviewFixture : ::testing::Test {
    TQuorPrintDocument doc;
    TQuorPrintPreview preview;
    std::set<int> rendered;

    void SetUp() override
    {
        doc.SetWidth(210);
        doc.SetHeight(297);
        doc.SetPaperWidth(210);
        doc.SetPaperHeight(297);
        doc.SetPageOverlap(5);
        doc.SetLeftMargin(10);
        doc.SetRightMargin(10);
        doc.SetTopMargin(10);
        doc.SetBottomMargin(10);
        doc.SetNumPages(10);
        // Notes each page the preview asks for. The set sorts the numbers and drops repeats.
        doc.OnRender = [this](QObject *, QPainter *, int page, QPoint, double, double, double) {
            rendered.insert(page);
        };
        preview.SetDocument(&doc);
        preview.resize(800, 600);
        preview.SetTileVertical(true);
    }

    // Renders the widget at once without showing it. The set is cleared first, so it holds the
    // pages of this pass alone.
    void paint()
    {
        rendered.clear();
        (void)preview.grab();
    }

    // The bar's thickness depends on the style in use, so expected sizes ask for it instead of
    // assuming a number.
    int ext() const { return preview.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &preview); }
};

} // namespace

TEST_F(PreviewFixture, A4ColumnAtZoomOne)
{
    ASSERT_NEAR(preview.HorzDpmm(), Dpmm, 1e-9);
    const QPoint first = preview.PageOffset(0), second = preview.PageOffset(1);
    EXPECT_EQ(first, QPoint(25, 25));
    EXPECT_EQ(std::lround(297 * Dpmm), 1123);
    // A page is 297 mm or 1123 pixels high, and the gap below it 80 mm or 302 pixels.
    EXPECT_EQ(second.y() - first.y() - 1123, 302);
    EXPECT_EQ(second.x(), 25);
    // Ten pages and nine gaps, border 50 px.
    EXPECT_EQ(preview.GetTotalPixelHeight(), std::lround(10 * 297 * Dpmm + 9 * 80 * Dpmm + 50));
    EXPECT_EQ(preview.GetTotalPixelWidth(), std::lround(210 * Dpmm) + 50);
}

TEST_F(PreviewFixture, PageAtInEachLayout)
{
    preview.SetZoom(0.25);
    preview.SetScrollHPosition(0);
    preview.SetScrollVPosition(0);
    // The gaps differ: 20 mm across (230 - 210) and 80 mm down (377 - 297). At zoom 0.25 that
    // makes steps of 217 and 356 pixels.
    const int pageW = std::lround(230 * Dpmm * 0.25); // page and gap across
    const int pageH = std::lround(377 * Dpmm * 0.25); // page and gap down
    struct Case {
        bool horizontal, vertical;
        int x, y, expected;
    } cases[] = {
        {false, true, 30, 30, 0},
        {false, true, 30, 25 + pageH + 2, 1},
        {false, true, 500, 25 + 2 * pageH + 2, 2},
        {true, false, 25 + pageW + 2, 30, 1},
        {true, false, 25 + 3 * pageW + 2, 500, 3},
        {false, false, 500, 500, -1}, // single page: the current one (none)
    };
    // A column looks at y alone and a row at x alone, so points beside or below a page still find
    // it. A single page ignores the point and gives the current page less one: -1 for none, and 3
    // below once page 4 is current.
    for (const Case &c : cases) {
        preview.SetTileHorizontal(c.horizontal);
        preview.SetTileVertical(c.vertical);
        EXPECT_EQ(preview.PageAt(c.x, c.y), c.expected) << c.horizontal << c.vertical << " " << c.x << "," << c.y;
    }
    // Grid: columns as many as fit into width - bar - 50.
    preview.SetTileHorizontal(true);
    preview.SetTileVertical(true);
    preview.UpdateHorizontalTiles();
    // About 750 pixels less the bar, divided by 217, gives three columns.
    const int T = int((800 - ext() - 50) / (230 * Dpmm * 0.25));
    EXPECT_EQ(preview.HorizontalTiles(), T);
    EXPECT_EQ(preview.PageAt(25 + pageW + 2, 25 + pageH + 2), T + 1);
    // x = 799 falls into a fourth column that does not exist. Without the limit it would count as
    // index 3, the first page of the next row.
    EXPECT_EQ(preview.PageAt(799, 30), T - 1); // beyond the last column: the last one
    preview.SetCurrentPage(4);
    preview.SetTileHorizontal(false);
    preview.SetTileVertical(false);
    EXPECT_EQ(preview.PageAt(500, 500), 3);
}

// One page with its gap needs 869 pixels, so none fits into 200 and the division gives 0. The
// count must still be 1, or there would be no column to look a page up in.
TEST_F(PreviewFixture, GridInANarrowControlHasOneColumn)
{
    preview.SetTileHorizontal(true);
    preview.resize(200, 600);
    preview.UpdateHorizontalTiles();
    EXPECT_EQ(preview.HorizontalTiles(), 1);
    EXPECT_EQ(preview.PageAt(150, 25 + std::lround(377 * Dpmm) + 5), 1);
}

TEST_F(PreviewFixture, ScrollPositionsStayInTheArea)
{
    const int totalH = preview.GetTotalPixelHeight();
    preview.SetScrollVPosition(100000000);
    EXPECT_EQ(preview.ScrollVPosition(), totalH - preview.height());
    preview.SetScrollVPosition(-5);
    EXPECT_EQ(preview.ScrollVPosition(), 0);
    preview.SetZoom(3);
    const int totalW = preview.GetTotalPixelWidth();
    // Brings the bars up to date for the new zoom before their state is read. A visible vertical
    // bar covers part of the view, so the horizontal limit grows by its width.
    preview.UpdateScrollBars();
    const int b = !preview.ScrollBarVert()->isHidden() ? preview.ScrollBarVert()->width() : 0;
    preview.SetScrollHPosition(1000000);
    EXPECT_EQ(preview.ScrollHPosition(), totalW + b - preview.width());

    int events = 0;
    preview.OnScrollEvent = [&](QObject *) { ++events; };
    // Setting the position it already has sends no event; a new one sends exactly one and moves
    // the bar along.
    preview.SetScrollHPosition(preview.ScrollHPosition());
    EXPECT_EQ(events, 0);
    preview.SetScrollHPosition(10);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(preview.ScrollBarHorz()->value(), 10);
}

TEST_F(PreviewFixture, ZoomKeepsTheCentre)
{
    preview.SetScrollVPosition(1000);
    preview.SetScrollHPosition(0);
    double mmxBefore, mmyBefore, mmx, mmy;
    int page, pageBefore;
    bool out;
    preview.ScreenToPageMM(400, 300, pageBefore, mmxBefore, mmyBefore, out);
    preview.SetZoom(2);
    // The centre stays put: (1000 + 300) * 2 - 300 = 2300 down, and (0 + 400) * 2 - 400 = 400
    // across.
    EXPECT_EQ(preview.ScrollVPosition(), 2 * 1000 + 300);
    EXPECT_EQ(preview.ScrollHPosition(), 400);
    preview.ScreenToPageMM(400, 300, page, mmx, mmy, out);
    EXPECT_EQ(page, pageBefore);
    // The unscaled 25-pixel border shifts the point by half of it at zoom 2.
    EXPECT_NEAR(mmy, mmyBefore, 12.5 / Dpmm + 0.1);
    EXPECT_NEAR(mmx, mmxBefore, 12.5 / Dpmm + 0.1);

    const int v = preview.ScrollVPosition(), h = preview.ScrollHPosition();
    preview.SetZoom(2); // the same zoom moves nothing
    EXPECT_EQ(preview.ScrollVPosition(), v);
    EXPECT_EQ(preview.ScrollHPosition(), h);
}

TEST_F(PreviewFixture, FitFactors)
{
    // The view less a scroll bar and the two borders, divided by the pages and the gaps between
    // them at zoom 1: one page across has no gap, two pages down have one.
    const double width1 = (800 - ext() - 50) / (210 * Dpmm);
    const double height2 = (600 - ext() - 50) / (2 * 297 * Dpmm + 80 * Dpmm);
    EXPECT_NEAR(preview.ZoomFactorPageWidthFit(1), width1, 1e-9);
    EXPECT_DOUBLE_EQ(preview.ZoomFactorPageWidthFit(0), preview.ZoomFactorPageWidthFit(1));
    EXPECT_DOUBLE_EQ(preview.ZoomFactorPageHeightFit(0), preview.ZoomFactorPageHeightFit(1));
    EXPECT_NEAR(preview.ZoomFactorPageHeightFit(2), height2, 1e-9);
    // The first argument counts pages down, the second across; the smaller factor wins so that
    // both fit.
    EXPECT_DOUBLE_EQ(preview.ZoomFactorPageFit(2, 1), std::min(height2, width1));
    doc.SetWidth(0);
    // A page without width gives zoom 1, although the gaps between three pages would still have a
    // width.
    EXPECT_EQ(preview.ZoomFactorPageWidthFit(3), 1);
}

// A press and release up to 3 pixels apart on each axis is a click and selects the page; 4 pixels
// on one axis already is not. The current page is set back to 0 in between, so a wrong selection
// would show.
TEST_F(PreviewFixture, ClickSelectsOnlyWithoutMovement)
{
    int changes = 0;
    preview.OnPageChange = [&](QObject *) { ++changes; };
    const int y = 25 + std::lround(377 * Dpmm) + 50; // on page 2
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(100, y));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(103, y + 3));
    EXPECT_EQ(preview.CurrentPage(), 2);
    EXPECT_EQ(changes, 1);

    preview.SetCurrentPage(0);
    changes = 0;
    preview.SetTrackGrab(false);
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(100, y));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(104, y));
    EXPECT_EQ(preview.CurrentPage(), 0);
    EXPECT_EQ(changes, 0);
}

// The current page is kept within 0 (none) and the page count, while the hover page may go down to
// -1. A preview without a document has no pages, so its current page stays 0.
TEST_F(PreviewFixture, CurrentAndHoverPageClamp)
{
    struct Case {
        int value, expected;
    } cases[] = {{3, 3}, {11, 10}, {-2, 0}, {0, 0}};
    for (const Case &c : cases) {
        preview.SetCurrentPage(c.value);
        EXPECT_EQ(preview.CurrentPage(), c.expected) << c.value;
    }
    preview.SetHoverPage(50);
    EXPECT_EQ(preview.HoverPage(), 10);
    preview.SetHoverPage(-7);
    EXPECT_EQ(preview.HoverPage(), -1);
    TQuorPrintPreview empty;
    empty.SetCurrentPage(5);
    EXPECT_EQ(empty.CurrentPage(), 0);
}

// Pointer positions over the left margin of page 1 (zoom 1, not scrolled).
TEST_F(PreviewFixture, MarginHitZones)
{
    preview.SetTrackMargins(true);
    // With grabbing on, a press away from the margins would start dragging the paper and give
    // tmPaper instead of tmNone.
    preview.SetTrackGrab(false);
    const int L = 25 + std::lround(10 * Dpmm);
    const int T = 25 + std::lround(10 * Dpmm);
    const int R = 25 + std::lround(200 * Dpmm);
    struct Case {
        bool lines, arrows;
        QPoint at;
        TQuorPrintPreview::TTrackMode expected;
    } cases[] = {
        {true, false, {L + 4, 400}, tmLeftMargin},   // on the line inside the page
        {true, false, {L + 5, 400}, tmNone},         // 5 px away is not near
        {true, false, {R - 3, 400}, tmRightMargin},
        {true, false, {400, T + 2}, tmTopMargin},
        {true, false, {L, T}, tmLeftTopMargin},      // the vertical hit wins at the corner
        {false, true, {L, 400}, tmNone},             // arrows only: not inside the page
        {false, true, {L + 2, 10}, tmLeftMargin},    // but above it, at the arrow
        {false, true, {10, T}, tmTopMargin},         // and left of it
        {false, false, {L, 10}, tmNone},             // neither lines nor arrows
    };
    for (const Case &c : cases) {
        preview.SetShowMargins(c.lines);
        preview.SetShowMarginArrows(c.arrows);
        QTest::mousePress(&preview, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(preview.Mode(), c.expected) << c.at.x() << "," << c.at.y() << " lines " << c.lines;
        // Compares enum values, so the margin modes have to be declared from tmLeftMargin on,
        // after tmNone.
        EXPECT_EQ(preview.IsMarginTracking(), c.expected >= tmLeftMargin);
        QTest::mouseRelease(&preview, Qt::LeftButton, {}, c.at);
        EXPECT_FALSE(preview.IsTracking());
    }
}

TEST_F(PreviewFixture, DraggingAMarginSetsItThroughTheDocument)
{
    preview.SetTrackMargins(true);
    preview.SetShowMargins(true);
    int events = 0;
    doc.OnMarginChange = [&](QObject *) { ++events; };
    const int L = 25 + std::lround(10 * Dpmm);
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(L, 400));
    // Built by hand so that the event carries the left button as held down, as in a real drag. x =
    // 138 is 113 pixels into the page, about 29.9 mm.
    QMouseEvent move(QEvent::MouseMove, QPointF(25 + 113, 400), QPointF(), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&preview, &move);
    EXPECT_NEAR(doc.LeftMargin(), 113 / Dpmm, 1e-9);
    // 765 pixels into the page is about 202 mm. The document allows 210 - 10 - 1 = 199, which
    // leaves 1 mm between the margins.
    QMouseEvent far(QEvent::MouseMove, QPointF(790, 400), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&preview, &far);
    EXPECT_DOUBLE_EQ(doc.LeftMargin(), 199); // clamped by the document
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(790, 400));
    EXPECT_GE(events, 2);
    EXPECT_FALSE(preview.IsTracking());
}

TEST_F(PreviewFixture, DraggingThePaperScrolls)
{
    preview.SetShowMargins(true);
    preview.SetTrackMargins(true);
    preview.SetScrollVPosition(500);
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(400, 400));
    EXPECT_EQ(preview.Mode(), tmPaper);
    QMouseEvent move(QEvent::MouseMove, QPointF(380, 300), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&preview, &move);
    // The view scrolls against the pointer: 100 pixels up adds 100 to 500, and 20 to the left adds
    // 20 to 0.
    EXPECT_EQ(preview.ScrollVPosition(), 600);
    EXPECT_EQ(preview.ScrollHPosition(), 20);
    // Released next to the last drag position but far from the press: a drag, not a click.
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(381, 301));
    EXPECT_EQ(preview.CurrentPage(), 0);
    EXPECT_FALSE(preview.IsTracking());
}

TEST_F(PreviewFixture, ScreenToPageMMAndOutOfBounds)
{
    struct Case {
        QPoint at;
        int page;
        bool out;
    } cases[] = {
        {{25 + 38, 25 + 76}, 1, false},     // 10 mm, 20 mm on page 1
        {{25 + 900, 100}, 1, true},         // right of the page
        {{100, 25 + 1123 + 100}, 1, true},  // in the gap below
    };
    // A point beside the page or in the gap below still gets that page's number, and only the flag
    // tells that it lies outside.
    for (const Case &c : cases) {
        int page;
        double mmx, mmy;
        bool out;
        preview.ScreenToPageMM(c.at.x(), c.at.y(), page, mmx, mmy, out);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(out, c.out) << c.at.x() << "," << c.at.y();
    }
    int page;
    double mmx, mmy;
    bool out;
    preview.ScreenToPageMM(25 + 38, 25 + 76, page, mmx, mmy, out);
    EXPECT_NEAR(mmx, 38 / Dpmm, 1e-9);
    EXPECT_NEAR(mmy, 76 / Dpmm, 1e-9);
    // Below the last page there is no page N + 1.
    doc.SetNumPages(1);
    preview.ScreenToPageMM(100, 25 + std::lround(377 * Dpmm) + 10, page, mmx, mmy, out);
    // The number runs past the last page here, so a caller has to look at the flag before using
    // it.
    EXPECT_EQ(page, 2);
    EXPECT_TRUE(out);
}

TEST_F(PreviewFixture, OnlyVisiblePagesAreRendered)
{
    doc.SetNumPages(100);
    preview.SetTileHorizontal(true);
    preview.SetZoom(0.1);
    paint();
    ASSERT_FALSE(rendered.empty());
    const int T = preview.HorizontalTiles();
    // A row takes 142 pixels at zoom 0.1, so at most five rows show in 600.
    const int rowsVisible = int(600 / (377 * Dpmm * 0.1)) + 1;
    EXPECT_EQ(*rendered.begin(), 1);
    EXPECT_LE(int(rendered.size()), T * rowsVisible);
    EXPECT_LT(int(rendered.size()), 100);
    EXPECT_EQ(preview.drawpagemin, 0);

    // Asks for more than the limit, which ends up at the bottom of the area, where the last page
    // is.
    preview.SetScrollVPosition(preview.GetTotalPixelHeight());
    paint();
    EXPECT_TRUE(rendered.count(100));
    EXPECT_FALSE(rendered.count(1));
}

// These methods take page numbers from 1, so page 0 is never visible, and page 5 is found at
// PageOffset(4).
TEST_F(PreviewFixture, ScrollToViewFullPageAndVisibility)
{
    EXPECT_TRUE(preview.PartialPageVisible(1));
    EXPECT_FALSE(preview.PartialPageVisible(5));
    EXPECT_FALSE(preview.PartialPageVisible(0));
    preview.ScrollToViewFullPage(5);
    EXPECT_TRUE(preview.PartialPageVisible(5));
    // The page is higher than the view: its top comes 10 px below the top edge.
    EXPECT_EQ(preview.PageOffset(4).y(), 10);
}

// Sizes, zoom and page counts of any value paint without a hang or crash.
TEST_F(PreviewFixture, AbsurdValuesPaint)
{
    struct Case {
        double width, height, zoom;
        int pages;
        bool horizontal, full;
    } cases[] = {
        {0, 0, 1, 1, false, false},
        {-100, -100, 1, 5, true, true},
        {210, 297, 0, 5, true, false},
        {210, 297, -2, 5, true, false},
        {1e9, 1e9, 1, 1, false, true},
        {210, 297, 1e-4, 2000000000, true, false},
        {210, 297, 1e6, 3, true, false},
        {210, 297, 1, -4, true, false},
        {std::nan(""), 297, 1, 2, false, true},
    };
    // Turns on the margins, arrows, page numbers and shadow, so that their drawing meets the odd
    // sizes as well.
    preview.SetShowMargins(true);
    preview.SetShowMarginArrows(true);
    preview.MarginArrowsLR() = MakeMarginArrowPicture(true, Qt::darkGray);
    preview.MarginArrowsTB() = MakeMarginArrowPicture(false, Qt::darkGray);
    preview.SetShowBackgroundPageNumbers(true);
    preview.SetShowBottomPageNumbers(true);
    preview.SetShowShadow(true);
    for (const Case &c : cases) {
        doc.SetWidth(c.width);
        doc.SetHeight(c.height);
        doc.SetNumPages(c.pages);
        preview.SetTileHorizontal(c.horizontal);
        preview.SetShowFullPages(c.full);
        preview.SetZoom(c.zoom);
        // Far beyond the end, so painting starts from the largest position the area allows.
        preview.SetScrollVPosition(INT_MAX);
        paint();
        // With two billion tiny pages, painting must stop at a bounded number instead of going
        // through them all.
        EXPECT_LE(int(rendered.size()), 4000) << c.width << " " << c.zoom;
        preview.ZoomFactorPageFit(c.pages, c.pages);
        int page;
        double mmx, mmy;
        bool out;
        // The results are not checked; the calls just have to return for sizes such as zero,
        // negative or NaN.
        preview.ScreenToPageMM(300, 300, page, mmx, mmy, out);
        QTest::mouseClick(&preview, Qt::LeftButton, {}, QPoint(300, 300));
    }
    // No paper at all, with margins and overlap larger than it.
    doc.SetWidth(600);
    doc.SetHeight(900);
    doc.SetPageOverlap(1e9);
    doc.SetPaperWidth(0);
    doc.SetPaperHeight(-5);
    preview.SetZoom(0.5);
    preview.SetShowFullPages(true);
    paint();
    EXPECT_GT(doc.PagesWide(), 1);
}
