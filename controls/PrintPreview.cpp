/*
 * Shows a print document as zoomable, scrollable pages and turns mouse input into page selection,
 * margin changes and dragging of the paper. Sizes come from the document in mm and become pixels
 * through the resolution and the zoom; PageOffset and PageAt convert between page index and widget
 * position, for painting and for the mouse alike. A paint first settles the columns and the scroll
 * bars, then draws the pages in view and last the margins over them. Layout and drawing count
 * pages from 0, while the current page, the hover page and the number given to the document's
 * Render count from 1.
 */
#include "controls/PrintPreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <climits>
#include <cmath>

namespace
{

// The 50 pixels in GetTotalPixelWidth, UpdateHorizontalTiles and the zoom fits equal twice this
// border, so a change here has to be carried over to them.
constexpr int Border = 25;    // pixels left of and above the first page
constexpr double GapX = 20;   // mm between pages in a row
// Two thirds of this gap, about 53 mm, form the band in which DrawBottomPageNumber centres its
// text and down to which the ribbon frame reaches.
constexpr double GapY = 80;   // mm between rows
// Sizes and offsets stay well inside int so that sums of two never overflow.
constexpr double Limit = INT_MAX / 4;
// At most this many pages or tiles are drawn in one paint.
constexpr int MaxDrawn = 4000;

// Converting a double outside int's range is undefined in C++, hence the clamp before the cast.
int toInt(double v)
{
    // NaN is the one value unequal to itself. It passes through std::clamp unchanged, so it has to
    // be caught here, and becomes 0.
    if (!(v == v)) return 0;
    return int(std::clamp(v, -Limit, Limit));
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int Round(double v) { return toInt(std::nearbyint(std::clamp(v, -Limit, Limit))); }
// Cuts towards zero, so -0.4 gives 0. PageAt relies on this to count a point in the border before
// the first page as being on that page.
int Trunc(double v) { return toInt(std::trunc(std::clamp(v, -Limit, Limit))); }

// A rectangle as the classic GDI call draws it: right and bottom excluded.
void rectangle(QPainter &c, int x1, int y1, int x2, int y2)
{
    // An empty or reversed rectangle draws nothing; the sizes computed below would otherwise be
    // negative.
    if (x2 <= x1 || y2 <= y1) return;
    // QRect's second corner is part of the rectangle, hence the 1 taken off: x1 = 10 and x2 = 20
    // fill the columns 10 to 19.
    const QRect r(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
    if (c.brush().style() != Qt::NoBrush) c.fillRect(r, c.brush());
    if (c.pen().style() != Qt::NoPen) {
        // The area is filled already, so the brush is taken away while the outline is drawn and
        // put back afterwards for the caller.
        const QBrush brush = c.brush();
        c.setBrush(Qt::NoBrush);
        // A one pixel wide pen covers one pixel more than the given width. With 10 and 20 the
        // width passed is 9, and the outline lies on columns 10 and 19, just inside the fill.
        c.drawRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
        c.setBrush(brush);
    }
}

} // namespace

// Draws a double-headed arrow with a bar across its middle, white on the given background. Only
// the horizontal form is described; the vertical one is the same drawing turned by 90 degrees.
QPixmap MakeMarginArrowPicture(bool leftRight, const QColor &background)
{
    QPixmap pm(21, 21);
    pm.fill(background);
    QPainter c(&pm);
    c.setRenderHint(QPainter::Antialiasing);
    // Puts the origin in the centre of the 21 pixel square, so that the rotation turns the picture
    // in place and the coordinates below are symmetric.
    c.translate(10.5, 10.5);
    if (!leftRight) c.rotate(90);
    c.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    c.drawLine(QPointF(-7, 0), QPointF(7, 0));
    c.drawLine(QPointF(0, -8), QPointF(0, 8));
    QPainterPath heads;
    heads.moveTo(-9.5, 0);
    heads.lineTo(-5, -4);
    heads.lineTo(-5, 4);
    heads.closeSubpath();
    heads.moveTo(9.5, 0);
    heads.lineTo(5, -4);
    heads.lineTo(5, 4);
    heads.closeSubpath();
    c.fillPath(heads, Qt::white);
    return pm;
}

TQuorPrintPreview::TQuorPrintPreview(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background of such a widget, so paintEvent has to cover the whole area
    // itself; it fills it with FColor on both of its paths.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events are needed without a pressed button too, for the hover page and for the cursor
    // shapes near the margins.
    setMouseTracking(true);
    FColor = palette().color(QPalette::Dark);
    FGrabCursor1 = QCursor(Qt::ArrowCursor);
    FGrabCursor2 = QCursor(Qt::SizeAllCursor);
    FScrollBarHorz = new QScrollBar(Qt::Horizontal, this);
    FScrollBarVert = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar *bar : {FScrollBarHorz, FScrollBarVert}) {
        bar->setSingleStep(50);
        connect(bar, &QScrollBar::valueChanged, this, [this] { scrollBarChange(); });
    }
    // Pixels per mm: 96 dpi gives about 3.78. Both directions use the horizontal resolution, which
    // keeps the pages in proportion.
    horzdpmm = vertdpmm = logicalDpiX() / 25.4;
}

TQuorPrintPreview::~TQuorPrintPreview() = default;

// The precondition for dividing by zoom or resolution when turning pixels into pages or mm; PageAt
// and MouseMove test it first.
bool TQuorPrintPreview::usable() const
{
    return FDocument && FZoom > 0 && horzdpmm > 0 && vertdpmm > 0;
}

int TQuorPrintPreview::scrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

void TQuorPrintPreview::SetColor(const QColor &c)
{
    if (c == FColor) return;
    FColor = c;
    update();
}

// An unchanged value causes no repaint. Setters that alter the layout need no more than update(),
// because paintEvent works out the columns and the scroll bars anew before it draws.
#define ZOLT_REPAINTING_SETTER(name, field, type)                                                            \
    void TQuorPrintPreview::name(type v)                                                                     \
    {                                                                                                        \
        if (field == v) return;                                                                              \
        field = v;                                                                                           \
        update();                                                                                            \
    }
ZOLT_REPAINTING_SETTER(SetShowMargins, FShowMargins, bool)
ZOLT_REPAINTING_SETTER(SetShowMarginArrows, FShowMarginArrows, bool)
ZOLT_REPAINTING_SETTER(SetShowShadow, FShowShadow, bool)
ZOLT_REPAINTING_SETTER(SetShowBottomPageNumbers, FShowBottomPageNumbers, bool)
ZOLT_REPAINTING_SETTER(SetShowBottomPageNumberPrefix, FShowBottomPageNumberPrefix, const QString &)
ZOLT_REPAINTING_SETTER(SetShowBackgroundPageNumbers, FShowBackgroundPageNumbers, bool)
ZOLT_REPAINTING_SETTER(SetShowFullPages, FShowFullPages, bool)
ZOLT_REPAINTING_SETTER(SetShowCurrentPageBorder, FShowCurrentPageBorder, bool)
ZOLT_REPAINTING_SETTER(SetTileHorizontal, FTileHorizontal, bool)
ZOLT_REPAINTING_SETTER(SetTileVertical, FTileVertical, bool)
#undef ZOLT_REPAINTING_SETTER

// --- sizes in mm ---

double TQuorPrintPreview::PrintWidth() const
{
    // The printable width of one sheet in mm, for example 210 - 10 - 10 = 190; 0 without a
    // document.
    return FDocument ? FDocument->PaperWidth() - FDocument->LeftMargin() - FDocument->RightMargin() : 0;
}

double TQuorPrintPreview::PrintHeight() const
{
    return FDocument ? FDocument->PaperHeight() - FDocument->TopMargin() - FDocument->BottomMargin() : 0;
}

// Width in mm of the sheets laid side by side with their overlaps. Each further sheet adds its
// printable width less the overlap: three sheets of 210 mm with margins of 10 and an effective
// overlap of 5 give 2 * (190 - 5) + 210 = 580.
double TQuorPrintPreview::TiledPaperWidth() const
{
    if (!FDocument) return 0;
    const TQuorPrintDocument &d = *FDocument;
    const double overlap = EffectiveTileOverlap(d.PaperWidth(), d.LeftMargin(), d.RightMargin(), d.PageOverlap());
    return (d.PagesWide() - 1) * (PrintWidth() - overlap) + d.PaperWidth();
}

double TQuorPrintPreview::TiledPaperHeight() const
{
    if (!FDocument) return 0;
    const TQuorPrintDocument &d = *FDocument;
    const double overlap = EffectiveTileOverlap(d.PaperHeight(), d.TopMargin(), d.BottomMargin(), d.PageOverlap());
    return (d.PagesHigh() - 1) * (PrintHeight() - overlap) + d.PaperHeight();
}

// The page width that layout, hit testing and painting share. With full pages shown it includes
// the margins of the tiled sheets, otherwise it is the document's own width.
double TQuorPrintPreview::ShownPageWidth() const
{
    if (!FDocument) return 0;
    return FShowFullPages ? TiledPaperWidth() : FDocument->Width();
}

double TQuorPrintPreview::ShownPageHeight() const
{
    if (!FDocument) return 0;
    return FShowFullPages ? TiledPaperHeight() : FDocument->Height();
}

// Left edge in mm of a tile's printable area within the shown page. The number counts from 1 and
// wraps round at the number of columns; a document one tile wide starts at its left margin.
double TQuorPrintPreview::SubPageStartX(int pageno) const
{
    if (!FDocument) return 0;
    const int wide = FDocument->PagesWide();
    if (wide < 2) return FDocument->LeftMargin();
    // The second modulo brings negative remainders back into range: with 3 columns, page 4 gives
    // column 0 and page 0 gives column 2.
    return FDocument->TileStartX(((pageno - 1) % wide + wide) % wide);
}

double TQuorPrintPreview::SubPageStartY(int pageno) const
{
    if (!FDocument) return 0;
    const int high = FDocument->PagesHigh();
    if (high < 2) return FDocument->TopMargin();
    return FDocument->TileStartY(((pageno - 1) % high + high) % high);
}

// --- layout ---

void TQuorPrintPreview::UpdateHorizontalTiles()
{
    // Only with both tilings on do pages wrap into rows; 0 marks the other modes, which do not use
    // the count. The scroll bar's width is taken off whether or not the bar shows, so its
    // appearing does not change the number of columns.
    if (FTileVertical && FTileHorizontal) {
        const double step = (ShownPageWidth() + GapX) * horzdpmm * FZoom;
        // At 4 pixels per mm and zoom 0.5, a 210 mm page with its gap takes 460 pixels. A control
        // 1000 wide with a bar of 16 leaves 934, which holds 2 columns. Narrower controls still
        // get one.
        FHorizontalTiles = step > 0 ? std::max(1, Trunc((width() - scrollBarExtent() - 50) / step)) : 1;
    } else {
        FHorizontalTiles = 0;
    }
}

// Top left corner of page p, counted from 0, in widget pixels with the scroll position taken off.
// It refreshes the column count first, so the result fits the present width and zoom.
QPoint TQuorPrintPreview::PageOffset(int p)
{
    UpdateHorizontalTiles();
    const double z = FZoom, W = ShownPageWidth(), H = ShownPageHeight();
    if (FTileVertical && FTileHorizontal) {
        const int T = std::max(1, FHorizontalTiles);
        // Remainder and quotient give column and row: page 7 in 3 columns stands in column 1 of
        // row 2.
        return {Round(z * horzdpmm * (W + GapX) * (p % T)) - FScrollHPosition + Border,
                Round((H + GapY) * (p / T) * vertdpmm * z) - FScrollVPosition + Border};
    }
    if (FTileVertical)
        return {Border - FScrollHPosition, Round((H + GapY) * vertdpmm * p * z) - FScrollVPosition + Border};
    if (FTileHorizontal)
        return {Round(p * (W + GapX) * horzdpmm * z) - FScrollHPosition + Border, Border - FScrollVPosition};
    // Without tiling the pages share one place, and the current page alone is drawn there.
    return {Border - FScrollHPosition, Border - FScrollVPosition};
}

// The inverse of PageOffset, giving an index from 0. The gap after a page counts as part of that
// page, and the result may lie beyond the last page, so callers have to check or clamp it.
int TQuorPrintPreview::PageAt(int x, int y)
{
    if (!usable()) return 0;
    UpdateHorizontalTiles();
    const double W = ShownPageWidth(), H = ShownPageHeight();
    const double rowStep = (H + GapY) * vertdpmm * FZoom;
    const double colStep = (W + GapX) * horzdpmm * FZoom;
    auto rowOf = [&] { return rowStep > 0 ? Trunc((double(y) + FScrollVPosition - Border) / rowStep) : 0; };
    auto colOf = [&] { return colStep > 0 ? Trunc((double(x) + FScrollHPosition - Border) / colStep) : 0; };
    if (FTileVertical && FTileHorizontal) {
        const int T = std::max(1, FHorizontalTiles);
        // A point to the right of the last column counts as in that column, since otherwise it
        // would name a page of the next row. Column 1 of row 2 in 3 columns gives 1 + 3 * 2 = 7.
        // The product is formed in double so that a large row number cannot overflow int.
        return toInt(std::min(colOf(), T - 1) + double(T) * rowOf());
    }
    if (FTileVertical) return rowOf();
    if (FTileHorizontal) return colOf();
    // Gives -1 when no page is current, and paintEvent then draws no page.
    return FCurrentPage - 1;
}

// Width of the whole scrollable content: the pages, the gaps between them and the border at both
// ends. Three pages of 210 mm in a row take 3 * 210 + 2 * 20 = 670 mm before the 50 pixels are
// added. The result is at least 1.
int TQuorPrintPreview::GetTotalPixelWidth()
{
    if (!FDocument) return 1;
    UpdateHorizontalTiles();
    const double z = FZoom, W = ShownPageWidth(), hd = horzdpmm;
    const double N = FDocument->NumPages();
    double total;
    if (FTileVertical && FTileHorizontal) {
        const double T = std::max(1, FHorizontalTiles);
        total = z * (W * hd * T + GapX * hd * (T - 1));
    } else if (FTileHorizontal) {
        total = z * (W * hd * N + GapX * hd * (N - 1));
    } else {
        total = z * W * hd;
    }
    return std::max(1, Round(total) + 50);
}

int TQuorPrintPreview::GetTotalPixelHeight()
{
    if (!FDocument) return 1;
    UpdateHorizontalTiles();
    const double z = FZoom, H = ShownPageHeight(), vd = vertdpmm;
    const double N = FDocument->NumPages();
    double total;
    if (FTileVertical && FTileHorizontal) {
        const double T = std::max(1, FHorizontalTiles);
        // Rows needed for N pages, rounded up: 7 pages in 3 columns give floor(6 / 3) + 1 = 3, and
        // 6 pages give 2.
        const double R = std::floor((N - 1) / T) + 1;
        total = z * (H * vd * R + GapY * vd * (R - 1) + 50);
    } else if (FTileVertical) {
        total = z * (H * vd * N + GapY * vd * (N - 1) + 50);
    } else {
        total = z * (H * vd + 50);
    }
    return std::max(1, Round(total));
}

// --- scrolling ---

void TQuorPrintPreview::SetScrollHPosition(int v)
{
    // A visible vertical bar covers a strip of the content, so scrolling may go further by its
    // width. With a total of 1000, a width of 600 and a bar of 16, the limit is 416.
    const int b = !FScrollBarVert->isHidden() ? FScrollBarVert->width() : 0;
    const int total = GetTotalPixelWidth();
    if (double(v) + width() - b > total) v = total + b - width();
    // This has to come after the upper limit, which turns negative when the content is narrower
    // than the control.
    if (v < 0) v = 0;
    if (v == FScrollHPosition) return;
    FScrollHPosition = v;
    {
        // Without the blocker the bar would report the new value through scrollBarChange and call
        // this setter again from within itself.
        const QSignalBlocker block(FScrollBarHorz);
        FScrollBarHorz->setValue(v);
    }
    update();
    if (OnScrollEvent) OnScrollEvent(this);
}

void TQuorPrintPreview::SetScrollVPosition(int v)
{
    const int total = GetTotalPixelHeight();
    // The sum is formed in double so that a very large v cannot overflow before it is limited.
    // Content lower than the control makes the limit negative, and the next line then sets 0.
    if (double(v) + height() > total) v = total - height();
    if (v < 0) v = 0;
    if (v == FScrollVPosition) return;
    FScrollVPosition = v;
    {
        const QSignalBlocker block(FScrollBarVert);
        FScrollBarVert->setValue(v);
    }
    update();
    if (OnScrollEvent) OnScrollEvent(this);
}

// Serves both bars, so it passes on both values; a setter whose position already equals its bar's
// value returns at once.
void TQuorPrintPreview::scrollBarChange()
{
    SetScrollHPosition(FScrollBarHorz->value());
    SetScrollVPosition(FScrollBarVert->value());
}

// Matches range, page step, visibility and place of both bars to the present content and control
// size. It runs on a paint, a resize and a change of zoom, and leaves the stored scroll positions
// alone.
void TQuorPrintPreview::UpdateScrollBars()
{
    const int totalW = GetTotalPixelWidth(), totalH = GetTotalPixelHeight();
    const int ext = scrollBarExtent();
    // Both tests reserve room for the other bar whether it shows or not, so neither bar's
    // visibility depends on the other's.
    const bool hVisible = width() - ext < totalW;
    const bool vVisible = height() - ext < totalH;
    // setRange may cut the bar's value and report that as a change; unblocked, it would scroll the
    // view while the bars are only half set up.
    const QSignalBlocker bh(FScrollBarHorz), bv(FScrollBarVert);
    // Qt's range ends where the last page of the view starts.
    FScrollBarHorz->setRange(0, std::max(0, totalW - width()));
    FScrollBarHorz->setPageStep(std::max(1, width()));
    FScrollBarHorz->setValue(std::max(0, FScrollHPosition));
    FScrollBarVert->setRange(0, std::max(0, totalH - height()));
    FScrollBarVert->setPageStep(std::max(1, height()));
    FScrollBarVert->setValue(std::max(0, FScrollVPosition));
    FScrollBarHorz->setVisible(hVisible);
    FScrollBarVert->setVisible(vVisible);
    // When both bars show, each stops short of the corner they would otherwise share.
    FScrollBarVert->setGeometry(width() - ext, 0, ext, hVisible ? height() - ext : height());
    FScrollBarHorz->setGeometry(0, height() - ext, vVisible ? width() - ext : width(), ext);
}

// --- zoom ---

void TQuorPrintPreview::SetZoom(double AZoom)
{
    if (AZoom == FZoom) return;
    const double z0 = FZoom;
    const int V = FScrollVPosition, Hs = FScrollHPosition, w = width(), h = height();
    // The new zoom must be in place before the bars and positions are set, because their limits
    // come from the content size at that zoom.
    FZoom = AZoom;
    UpdateScrollBars();
    if (z0 > 0 && AZoom > 0) {
        // Keep the point in the middle of the control in place.
        const double f = AZoom / z0;
        // Scales the content offset of the middle, then takes half the control off again. From
        // zoom 1 to 2 with V = 100 and h = 400, the middle at 300 moves to 600 and the new
        // position is 200 + 200 = 400.
        SetScrollVPosition(Round(AZoom * V / z0 + (f - 1) * h / 2));
        SetScrollHPosition(Round(AZoom * Hs / z0 + (f - 1) * w / 2));
    }
    update();
}

// The zoom at which n pages with n - 1 gaps fill the height, after the border and a horizontal bar
// are taken off; 0 pages count as 1. A control lower than that reserve gives a negative factor,
// and at such a zoom paintEvent fills only the background.
double TQuorPrintPreview::ZoomFactorPageHeightFit(int n)
{
    if (n == 0) n = 1;
    // Height in pixels at zoom 1. Two pages of 297 mm take 2 * 297 + 80 = 674 mm, or 2696 pixels
    // at 4 per mm; 934 free pixels then give a zoom of about 0.35.
    const double d = vertdpmm * ShownPageHeight() * n + vertdpmm * GapY * (n - 1);
    if (vertdpmm == 0 || !(d != 0)) return 1;
    return (height() - scrollBarExtent() - 50) / d;
}

double TQuorPrintPreview::ZoomFactorPageWidthFit(int n)
{
    if (n == 0) n = 1;
    const double W = ShownPageWidth();
    const double d = W * horzdpmm * n + horzdpmm * GapX * (n - 1);
    // With nothing to divide by, or no page width, the neutral zoom 1 is returned.
    if (horzdpmm == 0 || W == 0 || !(d != 0)) return 1;
    return (width() - scrollBarExtent() - 50) / d;
}

double TQuorPrintPreview::ZoomFactorPageFit(int rows, int columns)
{
    // The smaller factor is the one at which both the rows and the columns fit.
    return std::min(ZoomFactorPageHeightFit(rows), ZoomFactorPageWidthFit(columns));
}

// --- pages and positions ---

void TQuorPrintPreview::SetCurrentPage(int v)
{
    if (v < 0 || !FDocument) v = 0;
    else v = std::min(v, FDocument->NumPages());
    if (v == FCurrentPage) return;
    FCurrentPage = v;
    update();
    if (OnPageChange) OnPageChange(this);
}

void TQuorPrintPreview::SetHoverPage(int v)
{
    // Here -1 means that the mouse is over no page.
    if (v < 0 || !FDocument) v = -1;
    else v = std::min(v, FDocument->NumPages());
    if (v == FHoverPage) return;
    FHoverPage = v;
    update();
}

// Gives the page, counted from 1, and the distance in mm from the shown page's top left corner.
// Points in the gap to the right of or below a page keep that page's number but are out of bounds.
void TQuorPrintPreview::ScreenToPageMM(int x, int y, int &page, double &mmx, double &mmy, bool &outofbounds)
{
    const int p = PageAt(x, y);
    const QPoint P = PageOffset(p);
    const double z = FZoom;
    outofbounds = x > P.x() + Round(ShownPageWidth() * horzdpmm * z) ||
                  y > P.y() + Round(ShownPageHeight() * vertdpmm * z);
    // Guards the divisions below, as a zoom or resolution of 0 has no mm position.
    if (z == 0 || horzdpmm == 0 || vertdpmm == 0) {
        mmx = mmy = 0;
    } else {
        mmx = (x - P.x()) / z / horzdpmm;
        mmy = (y - P.y()) / z / vertdpmm;
    }
    page = p + 1;
    // A point beside the last page (or before the first) is on no page.
    if (!FDocument || page < 1 || page > FDocument->NumPages()) outofbounds = true;
}

// Scrolls the given point to the middle of the control. At 4 pixels per mm, zoom 1 and a width of
// 600, 100 mm gives 400 - 300 = 100. The setters keep the position within the content, so a point
// near its edge may stay off centre.
void TQuorPrintPreview::MoveTo(int, double mmx, double mmy)
{
    SetScrollHPosition(Round(mmx * horzdpmm * FZoom - width() / 2.0));
    SetScrollVPosition(Round(mmy * vertdpmm * FZoom - height() / 2.0));
}

// Scrolls no further than needed to bring a page, counted from 1, into view with 10 pixels to
// spare. The space covered by visible scroll bars does not count as view.
void TQuorPrintPreview::ScrollToViewFullPage(int APage)
{
    if (APage == 0) return;
    const QPoint P = PageOffset(APage - 1);
    const int visW = width() - (!FScrollBarVert->isHidden() ? FScrollBarVert->width() : 0);
    const int visH = height() - (!FScrollBarHorz->isHidden() ? FScrollBarHorz->height() : 0);
    const int pw = Round(ShownPageWidth() * horzdpmm * FZoom);
    const int ph = Round(ShownPageHeight() * vertdpmm * FZoom);
    const int e = P.x() + pw;
    // A page cut off at the left, or too large to fit with 10 pixels on both sides, is aligned by
    // its left edge. One that only sticks out at the right moves just far enough: with a view of
    // 600, a page from 500 to 700 scrolls by 110 and ends at 590.
    if (P.x() < 0 || (e > visW && pw > visW - 20))
        SetScrollHPosition(FScrollHPosition + P.x() - 10);
    else if (e > visW)
        SetScrollHPosition(FScrollHPosition + e - visW + 10);
    // Read again because the horizontal step may have changed the position and called
    // OnScrollEvent, so the vertical step has to start from the present state.
    const QPoint Q = PageOffset(APage - 1);
    const int b = Q.y() + ph;
    if (Q.y() < 0 || (b > visH && ph > visH - 20))
        SetScrollVPosition(FScrollVPosition + Q.y() - 10);
    else if (b > visH)
        SetScrollVPosition(FScrollVPosition + b - visH + 10);
}

// True if the page's rectangle overlaps the view outside the scroll bars; merely touching its edge
// counts. Page 0, meaning none, is not visible.
bool TQuorPrintPreview::PartialPageVisible(int APage)
{
    if (APage == 0) return false;
    const QPoint P = PageOffset(APage - 1);
    const int visW = width() - (!FScrollBarVert->isHidden() ? FScrollBarVert->width() : 0);
    const int visH = height() - (!FScrollBarHorz->isHidden() ? FScrollBarHorz->height() : 0);
    const int r = P.x() + Round(ShownPageWidth() * horzdpmm * FZoom);
    const int b = P.y() + Round(ShownPageHeight() * vertdpmm * FZoom);
    return r >= 0 && P.x() <= visW && b >= 0 && P.y() <= visH;
}

// --- painting ---

double TQuorPrintPreview::fontPoints() const
{
    const QFont f = font();
    // A font set in pixels reports a point size of -1, so its size is converted at 96 dpi: 16
    // pixels are 12 points. A result of 0 makes both page number methods draw nothing.
    if (f.pointSizeF() > 0) return f.pointSizeF();
    return f.pixelSize() > 0 ? f.pixelSize() * 72.0 / 96.0 : 0;
}

void TQuorPrintPreview::paintEvent(QPaintEvent *)
{
    QElapsedTimer timer;
    timer.start();
    UpdateHorizontalTiles();
    // The bars are adjusted before the pages are drawn, so setters that merely ask for a repaint
    // get matching scroll ranges as well.
    UpdateScrollBars();
    QPainter widgetPainter(this);
    // The test is written so that a NaN zoom also ends here. t1 holds the duration of the paint in
    // milliseconds on both paths.
    if (!FDocument || !(FZoom > 0)) {
        widgetPainter.fillRect(rect(), FColor);
        t1 = timer.nsecsElapsed() / 1e6;
        return;
    }
    // The logical resolution belongs to the screen the widget is on, so it is read anew for the
    // paint.
    horzdpmm = vertdpmm = logicalDpiX() / 25.4;
    QPainter &c = widgetPainter;
    c.fillRect(rect(), FColor);
    // The pages under the top left and bottom right corners bound what has to be drawn. Without
    // tiling both corners give the current page; if that is none, the range runs from 0 to -1 and
    // the loop does not start.
    drawpagemin = PageAt(0, 0);
    drawpagemax = std::min(PageAt(width(), height()), FDocument->NumPages() - 1);
    const int first = std::max(drawpagemin, 0);
    const int last = std::min(drawpagemax, first + MaxDrawn - 1);
    for (int p = first; p <= last; ++p) {
        DrawPage(c, p);
        if (FShowBackgroundPageNumbers || IsMarginTracking()) DrawBackgroundPageNumbers(c, p);
    }
    // Drawn after the loop so that the lines and arrows lie over the paper and the document's
    // content.
    DrawMargins(c, first, last);
    t1 = timer.nsecsElapsed() / 1e6;
}

// The order matters: the frame and the number below the page come first, then the paper covers the
// frame's inside, and the document draws on the paper. Saving the painter keeps what Render
// changes in it from reaching the next page.
void TQuorPrintPreview::DrawPage(QPainter &c, int p)
{
    const QPoint P = PageOffset(p);
    c.setPen(QPen(Qt::black, 1));
    if (FShowCurrentPageBorder) DrawPageFrame(c, p);
    if (FShowBottomPageNumbers) DrawBottomPageNumber(c, p);
    DrawPaper(c, p);
    c.save();
    FDocument->Render(this, &c, p + 1, P, horzdpmm, vertdpmm, FZoom);
    c.restore();
}

void TQuorPrintPreview::DrawPaper(QPainter &c, int p)
{
    const QPoint P = PageOffset(p);
    const double z = FZoom;
    const int Wp = Round(ShownPageWidth() * horzdpmm * z), Hp = Round(ShownPageHeight() * vertdpmm * z);
    // The shadow is offset by 20 pixels at zoom 1 and shrinks with the zoom; it is left out once
    // it rounds to 0.
    const int s = Round(20 * z);
    if (FShowShadow && s >= 1) {
        c.setPen(QColor(128, 128, 128));
        c.setBrush(QColor(128, 128, 128));
        rectangle(c, P.x() + s, P.y() + s, P.x() + Wp + s, P.y() + Hp + s);
    }
    c.setPen(QPen(Qt::black, 1));
    int inset = 0;
    // If the page differs in size from the paper, the whole tiled paper is drawn in grey and the
    // page in white on top. The white area then has no outline and starts one pixel further in,
    // which leaves the paper's black outline visible at the left and top.
    if (FShowFullPages && (FDocument->Width() != FDocument->PaperWidth() ||
                           FDocument->Height() != FDocument->PaperHeight())) {
        c.setBrush(QColor(224, 224, 224));
        rectangle(c, P.x(), P.y(), P.x() + Wp, P.y() + Hp);
        c.setPen(Qt::NoPen);
        inset = 1;
    }
    c.setBrush(Qt::white);
    rectangle(c, P.x() + inset, P.y() + inset, P.x() + Round(FDocument->Width() * horzdpmm * z) + 1,
              P.y() + Round(FDocument->Height() * vertdpmm * z));
    c.setBrush(Qt::NoBrush);
    c.setPen(QPen(Qt::black, 1));
}

void TQuorPrintPreview::DrawPageFrame(QPainter &c, int p)
{
    const QPoint P = PageOffset(p);
    const double z = FZoom;
    const int Wp = Round(ShownPageWidth() * horzdpmm * z), Hp = Round(ShownPageHeight() * vertdpmm * z);
    // Without a ribbon style only the current page gets a frame, a blue one.
    if (!FRibbonStyle) {
        if (p != FCurrentPage - 1) return;
        c.save();
        c.setPen(QPen(Qt::blue, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        c.setBrush(Qt::NoBrush);
        c.drawRect(QRect(QPoint(P.x() - 1, P.y() - 1), QPoint(P.x() + Wp + 1, P.y() + Hp + 1)));
        c.restore();
        return;
    }
    const bool current = p == FCurrentPage - 1, hover = p == FHoverPage - 1;
    QStyleOption option;
    option.initFrom(this);
    option.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_AutoRaise;
    // The order of the tests sets the precedence: a page pressed under the mouse looks sunken even
    // if it is the current one. A page neither current nor under the mouse gets no panel.
    if (hover && FTrackDown)
        option.state |= QStyle::State_Sunken | QStyle::State_MouseOver;
    else if (current && hover)
        option.state |= QStyle::State_MouseOver | QStyle::State_On;
    else if (current)
        option.state |= QStyle::State_On;
    else if (hover)
        option.state |= QStyle::State_MouseOver;
    else
        return;
    // Reaches below the page by the same two thirds of the gap that DrawBottomPageNumber uses, so
    // the panel encloses the number too.
    option.rect = QRect(QPoint(P.x() - 5, P.y() - 5),
                        QPoint(P.x() + Wp + 5, P.y() + Hp + Round(GapY * vertdpmm * z * 2 / 3)));
    FRibbonStyle->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &c, this);
}

void TQuorPrintPreview::DrawBottomPageNumber(QPainter &c, int p)
{
    if (fontPoints() <= 2) return;
    const QPoint P = PageOffset(p);
    const double z = FZoom;
    // Printer pages per page of the document. With 2 by 3 tiles that is 6, and the page with index
    // 1 is labelled 7-12; with a single tile only one number appears. The 64-bit type keeps the
    // product from overflowing int.
    const qint64 k = qint64(FDocument->PagesWide()) * FDocument->PagesHigh();
    QString text = FShowBottomPageNumberPrefix + QString::number(k * p + 1);
    if (k != 1) text += QLatin1Char('-') + QString::number(k * (p + 1));
    c.save();
    c.setFont(font());
    c.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font(), this);
    const double B = GapY * vertdpmm * z * 2 / 3;
    // Centres the text under the page and, in the next line, within the band of height B. The font
    // keeps its size at every zoom, so only its position follows the page.
    const int x = P.x() + Round((ShownPageWidth() * horzdpmm * z - fm.horizontalAdvance(text)) / 2);
    const int y = P.y() + Round((B - fm.height()) / 2 + ShownPageHeight() * vertdpmm * z);
    c.drawText(QRect(x, y, fm.horizontalAdvance(text) + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    c.restore();
}

// Writes the printer page number large in the middle of each tile in view, shrunk where the tile
// is too small for it. The font grows with the zoom; at 2 points or less nothing is drawn.
void TQuorPrintPreview::DrawBackgroundPageNumbers(QPainter &c, int p)
{
    const double z = FZoom, size = fontPoints();
    if (size * z <= 2) return;
    const QPoint P = PageOffset(p);
    const int wide = FDocument->PagesWide(), high = FDocument->PagesHigh();
    const double W = ShownPageWidth(), H = ShownPageHeight();
    const double pw = PrintWidth(), ph = PrintHeight();
    QFont f = font();
    f.setPointSizeF(std::clamp<double>(Round(size * z), 1, 4000));
    const QFontMetricsF fm(f, this);
    c.save();
    c.setPen(palette().color(QPalette::WindowText));
    int drawn = 0;
    for (int r = 0; r < high && drawn < MaxDrawn; ++r) {
        const double sy = SubPageStartY(r + 1);
        // Later rows lie still lower, so the loop can end here; the columns end likewise at the
        // right edge. Tiles before the left or top edge are only skipped, as later ones may be in
        // view.
        if (P.y() + sy * vertdpmm * z > height()) break;
        for (int col = 0; col < wide && drawn < MaxDrawn; ++col) {
            const double sx = SubPageStartX(col + 1);
            if (P.x() + sx * horzdpmm * z > width()) break;
            // The last tile may reach beyond the shown page, so its number is centred in the part
            // that remains.
            const double w = z * horzdpmm * std::min(pw, W - sx);
            const double h = z * vertdpmm * std::min(ph, H - sy);
            if (P.x() + sx * horzdpmm * z + w < 0 || P.y() + sy * vertdpmm * z + h < 0) continue;
            ++drawn;
            // Tiles are numbered row by row, after those of the pages before. With 3 columns and 2
            // rows, the first tile of the second row on page index 1 is 6 + 3 + 0 + 1 = 10.
            const QString text = QString::number(qint64(wide) * high * p + qint64(wide) * r + col + 1);
            const double tw = fm.horizontalAdvance(text), th = fm.height();
            if (tw <= 0 || th <= 0) continue;
            // Fits the width first, then the height. Text of 200 by 80 in a tile of 100 by 20 gets
            // 0.5 at first; 40 is still too high, so the factor becomes 20 / 80 = 0.25.
            double factor = tw > w ? w / tw : 1;
            if (factor * th > h) factor = h / th;
            if (!(size * z * factor > 2)) continue;
            QFont g = f;
            g.setPointSizeF(std::max(1, Trunc(factor * size * z)));
            const QFontMetricsF gm(g, this);
            c.setFont(g);
            const double gw = gm.horizontalAdvance(text), gh = gm.height();
            const int x = P.x() + Round(sx * horzdpmm * z + (w - gw) / 2);
            const int y = P.y() + Round(sy * vertdpmm * z + (h - gh) / 2);
            // This form of drawText takes the baseline, so the ascent is added to the top of the
            // text.
            c.drawText(QPointF(x, y + gm.ascent()), text);
        }
    }
    c.restore();
}

void TQuorPrintPreview::DrawMargins(QPainter &c, int first, int last)
{
    if (!FShowMargins && !FShowMarginArrows) return;
    // While a margin is being dragged the lines appear even if only the arrows are switched on.
    const bool lines = FShowMargins || IsMarginTracking();
    const double z = FZoom, W = ShownPageWidth(), H = ShownPageHeight();
    const TQuorPrintDocument &d = *FDocument;
    const double pw = PrintWidth(), ph = PrintHeight();
    const double overlapY = EffectiveTileOverlap(d.PaperHeight(), d.TopMargin(), d.BottomMargin(), d.PageOverlap());
    c.save();
    c.setPen(QPen(Qt::red, 1, Qt::DotLine));
    c.setBrush(Qt::NoBrush);
    for (int p = first; p <= last; ++p) {
        const QPoint P = PageOffset(p);
        const int Pr = P.x() + Round(W * horzdpmm * z), Pb = P.y() + Round(H * vertdpmm * z);
        const int wide = d.PagesWide(), high = d.PagesHigh();
        for (int col = 0; col < wide && col < MaxDrawn; ++col) {
            const double sx = SubPageStartX(col + 1);
            const int L = P.x() + Round(sx * horzdpmm * z), R = P.x() + Round((sx + pw) * horzdpmm * z);
            if (L > width()) break;
            if (FShowMarginArrows && !FMarginArrowsLR.isNull()) {
                // The arrows stand outside the page, 3 pixels above it and, for the rows, 3 pixels
                // to its left. MouseMove looks for them in these strips when the lines are off.
                const int y = P.y() - FMarginArrowsLR.height() - 3;
                c.drawPixmap(L - Round(FMarginArrowsLR.width() / 2.0), y, FMarginArrowsLR);
                c.drawPixmap(R - Round(FMarginArrowsLR.width() / 2.0), y, FMarginArrowsLR);
            }
            if (lines) {
                c.drawLine(L, P.y(), L, Pb);
                // The right edge of the last tile can lie beyond the shown page, and its line is
                // then left out; the rows do the same with the bottom edge.
                if (R <= Pr) c.drawLine(R, P.y(), R, Pb);
            }
        }
        for (int r = 0; r < high && r < MaxDrawn; ++r) {
            // Neighbouring tiles overlap, so a tile's bottom line lies below the top line of the
            // next. With 297 mm paper, margins of 10 and an overlap of 5, the first tile ends at
            // 287 mm and the second begins at 272 + 10 = 282.
            const int Tl = P.y() + Round(((ph - overlapY) * r + d.TopMargin()) * vertdpmm * z);
            const int Bl = P.y() + Round(((ph - overlapY) * r + d.PaperHeight() - d.BottomMargin()) * vertdpmm * z);
            if (Tl > height()) break;
            if (FShowMarginArrows && !FMarginArrowsTB.isNull()) {
                const int x = P.x() - FMarginArrowsTB.width() - 3;
                c.drawPixmap(x, Tl - Round(FMarginArrowsTB.height() / 2.0), FMarginArrowsTB);
                c.drawPixmap(x, Bl - Round(FMarginArrowsTB.height() / 2.0), FMarginArrowsTB);
            }
            if (lines) {
                c.drawLine(P.x(), Tl, Pr, Tl);
                if (Bl <= Pb) c.drawLine(P.x(), Bl, Pr, Bl);
            }
        }
    }
    c.restore();
}

// --- mouse, focus, size ---

void TQuorPrintPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdateScrollBars();
}

void TQuorPrintPreview::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TQuorPrintPreview::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TQuorPrintPreview::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    // Two copies of the point are kept: TrackStart moves along while the paper is dragged, FDown
    // stays for telling a click from a drag on release.
    TrackStartX = FDownX = pos.x();
    TrackStartY = FDownY = pos.y();
    FTrackDown = true;
    // Run as a move with the button down, which picks the margin or paper to drag right at the
    // point of the press.
    MouseMove(event->buttons(), pos.x(), pos.y());
}

void TQuorPrintPreview::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    // Measured from where the button went down (dragging the paper moves TrackStart along).
    const int downX = FDownX, downY = FDownY;
    FTrackDown = false;
    // With the left button masked out this ends a drag in progress and sets the cursor for what
    // now lies under the mouse. FTrackDown is cleared before it so that the page no longer counts
    // as pressed.
    MouseMove(event->buttons() & ~Qt::LeftButton, pos.x(), pos.y());
    // Less than 4 pixels of movement in both directions counts as a click: 3 across and 2 down
    // selects the page, 4 across does not.
    if (std::abs(pos.x() - downX) < 4 && std::abs(pos.y() - downY) < 4)
        SetCurrentPage(PageAt(pos.x(), pos.y()) + 1);
    update();
}

void TQuorPrintPreview::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const QPoint pos = event->position().toPoint();
    MouseMove(event->buttons(), pos.x(), pos.y());
}

// Works in three steps: it updates the hover page, carries on or ends a running drag, and, if none
// is running, looks for a margin or the paper under the mouse to set the cursor and start a new
// drag. Press and release pass through here as well.
void TQuorPrintPreview::MouseMove(Qt::MouseButtons buttons, int x, int y)
{
    if (!usable()) return;
    const bool left = buttons & Qt::LeftButton;
    const double z = FZoom, W = ShownPageWidth();
    const int p = PageAt(x, y);
    const QPoint P = PageOffset(p);
    // Only x is tested, so the number band below a page belongs to its hover area too.
    if (FShowCurrentPageBorder && P.x() - 4 < x && x < P.x() + Round(W * horzdpmm * z) + 5) {
        SetHoverPage(p + 1);
        if (FTrackDown) update();
    } else {
        SetHoverPage(-1);
    }
    TQuorPrintDocument &d = *FDocument;
    switch (TrackMode) {
    case tmNone: break;
    case tmPaper:
        if (left) {
            // The paper follows the mouse: moving it from 100 to 90 raises the scroll position by
            // 10. The start point is then set to the present one, so that each move adds only its
            // own distance.
            SetScrollHPosition(FScrollHPosition + TrackStartX - x);
            SetScrollVPosition(FScrollVPosition + TrackStartY - y);
            TrackStartX = x;
            TrackStartY = y;
        } else {
            TrackMode = tmNone;
        }
        break;
    default:
        if (left) {
            // Mouse position in mm from the corner of the page under it. Right and bottom margins
            // are measured from the far edge: on 210 mm paper, mx = 195 makes a right margin of
            // 15. The corner modes set two margins at once.
            const double mx = (x - P.x()) / z / horzdpmm, my = (y - P.y()) / z / vertdpmm;
            switch (TrackMode) {
            case tmLeftMargin: d.SetLeftMargin(mx); break;
            case tmRightMargin: d.SetRightMargin(d.PaperWidth() - mx); break;
            case tmTopMargin: d.SetTopMargin(my); break;
            case tmBottomMargin: d.SetBottomMargin(d.PaperHeight() - my); break;
            case tmLeftTopMargin: d.SetLeftMargin(mx); d.SetTopMargin(my); break;
            case tmRightTopMargin: d.SetRightMargin(d.PaperWidth() - mx); d.SetTopMargin(my); break;
            case tmLeftBottomMargin: d.SetLeftMargin(mx); d.SetBottomMargin(d.PaperHeight() - my); break;
            case tmRightBottomMargin:
                d.SetRightMargin(d.PaperWidth() - mx);
                d.SetBottomMargin(d.PaperHeight() - my);
                break;
            default: break;
            }
            update();
        } else {
            TrackMode = tmNone;
        }
        break;
    }
    // While a drag goes on, the cursor and the mode stay as they are, even if the mouse crosses
    // another margin.
    if (TrackMode != tmNone) return;
    // Without margins to drag the paper may still be grabbed.
    const bool margins = (FShowMargins || FShowMarginArrows) && FTrackMargins;
    if (!margins && !FTrackGrab) return;

    const double sx = SubPageStartX(p + 1), sy = SubPageStartY(p + 1);
    const int L = P.x() + Round(sx * horzdpmm * z), R = P.x() + Round((sx + PrintWidth()) * horzdpmm * z);
    const int Tl = P.y() + Round(sy * vertdpmm * z), Bl = P.y() + Round((sy + PrintHeight()) * vertdpmm * z);
    // Up to 4 pixels to either side of a margin still count as on it.
    auto near = [](int a, int b) { return std::abs(a - b) < 5; };
    // With the lines shown a margin can be caught along its whole length. With only the arrows
    // shown it can be caught just outside the page, above it for left and right, and to its left
    // for top and bottom.
    const bool zoneLR = margins && (FShowMargins || y < P.y());
    const bool zoneTB = margins && (FShowMargins || x < P.x());
    const bool nearL = near(x, L), nearR = near(x, R);
    TTrackMode hit = tmNone;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (nearL && zoneLR) {
        hit = tmLeftMargin;
        shape = Qt::SizeHorCursor;
    } else if (nearR && zoneLR) {
        hit = tmRightMargin;
        shape = Qt::SizeHorCursor;
    }
    // A hit on a top or bottom margin replaces the left or right one found above, joining the two
    // into a corner if a vertical margin is close as well. If margins lie so near that both match,
    // top goes before bottom and left before right.
    if (near(y, Tl) && zoneTB) {
        if (nearL) hit = tmLeftTopMargin, shape = Qt::SizeFDiagCursor;
        else if (nearR) hit = tmRightTopMargin, shape = Qt::SizeBDiagCursor;
        else hit = tmTopMargin, shape = Qt::SizeVerCursor;
    } else if (near(y, Bl) && zoneTB) {
        if (nearL) hit = tmLeftBottomMargin, shape = Qt::SizeBDiagCursor;
        else if (nearR) hit = tmRightBottomMargin, shape = Qt::SizeFDiagCursor;
        else hit = tmBottomMargin, shape = Qt::SizeVerCursor;
    }
    if (hit != tmNone) {
        // Only the mode is set here; the margin itself changes with the next move. Without the
        // button the cursor merely shows what could be dragged.
        if (left) TrackMode = hit;
        setCursor(shape);
    } else if (FTrackGrab) {
        if (left) {
            // The paper is grabbed only where no margin was hit. The distance is counted from
            // TrackStart, which the press has set.
            TrackMode = tmPaper;
            setCursor(FGrabCursor2);
        } else {
            setCursor(FGrabCursor1);
        }
    } else {
        unsetCursor();
    }
}
