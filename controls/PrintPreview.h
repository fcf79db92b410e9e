#pragma once

#include "controls/PrintDocument.h"

#include <QColor>
#include <QCursor>
#include <QPixmap>
#include <QWidget>

class QPainter;
class QScrollBar;
class QStyle;


// The 21 x 21 handle pictures of the margins: a white double arrow across
// (left-right handles) or down (top-bottom handles), crossed by a bar, on the
// background colour.
QPixmap MakeMarginArrowPicture(bool leftRight, const QColor &background);

// Shows the pages of a print document on a coloured background: one under the
// other, side by side, in a grid, or only the current one. Scrolls with two
// bars or by dragging the paper; the paper margins can be dragged.
// Page indexes of PageOffset, PageAt and drawpagemin/max count from 0;
// CurrentPage, the hover page and the pages of the document from 1.
class TQuorPrintPreview : public QWidget
{
    Q_OBJECT
public:
    // What a drag of the mouse moves (the model also has a tmNone, hence the class scope).
    enum TTrackMode {
        tmNone,
        tmPaper,
        tmLeftMargin,
        tmRightMargin,
        tmTopMargin,
        tmBottomMargin,
        tmLeftTopMargin,
        tmRightTopMargin,
        tmLeftBottomMargin,
        tmRightBottomMargin
    };

    explicit TQuorPrintPreview(QWidget *parent = nullptr);
    ~TQuorPrintPreview() override;

    TQuorPrintDocument *Document() const { return FDocument; }
    void SetDocument(TQuorPrintDocument *d) { FDocument = d; }
    QColor Color() const { return FColor; }
    void SetColor(const QColor &c);

    bool ShowMargins() const { return FShowMargins; }
    void SetShowMargins(bool v);
    bool ShowMarginArrows() const { return FShowMarginArrows; }
    void SetShowMarginArrows(bool v);
    bool ShowShadow() const { return FShowShadow; }
    void SetShowShadow(bool v);
    bool ShowBottomPageNumbers() const { return FShowBottomPageNumbers; }
    void SetShowBottomPageNumbers(bool v);
    QString ShowBottomPageNumberPrefix() const { return FShowBottomPageNumberPrefix; }
    void SetShowBottomPageNumberPrefix(const QString &v);
    bool ShowBackgroundPageNumbers() const { return FShowBackgroundPageNumbers; }
    void SetShowBackgroundPageNumbers(bool v);
    bool ShowFullPages() const { return FShowFullPages; }
    void SetShowFullPages(bool v);
    bool ShowCurrentPageBorder() const { return FShowCurrentPageBorder; }
    void SetShowCurrentPageBorder(bool v);
    bool TileHorizontal() const { return FTileHorizontal; }
    void SetTileHorizontal(bool v);
    bool TileVertical() const { return FTileVertical; }
    void SetTileVertical(bool v);
    bool TrackMargins() const { return FTrackMargins; }
    void SetTrackMargins(bool v) { FTrackMargins = v; }
    bool TrackGrab() const { return FTrackGrab; }
    void SetTrackGrab(bool v) { FTrackGrab = v; }
    // Qt paints through a back buffer anyway; kept as a setting.
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool v) { FDoubleBuffered = v; }
    QCursor GrabCursor1() const { return FGrabCursor1; }
    void SetGrabCursor1(const QCursor &c) { FGrabCursor1 = c; }
    QCursor GrabCursor2() const { return FGrabCursor2; }
    void SetGrabCursor2(const QCursor &c) { FGrabCursor2 = c; }
    // When set, page frames are that style's tool-button panels.
    QStyle *RibbonStyle() const { return FRibbonStyle; }
    void SetRibbonStyle(QStyle *s) { FRibbonStyle = s; }
    // The handle pictures are owned by the control; fill them in place.
    QPixmap &MarginArrowsLR() { return FMarginArrowsLR; }
    QPixmap &MarginArrowsTB() { return FMarginArrowsTB; }

    double Zoom() const { return FZoom; }
    void SetZoom(double AZoom);
    int ScrollHPosition() const { return FScrollHPosition; }
    void SetScrollHPosition(int AScrollHPosition);
    int ScrollVPosition() const { return FScrollVPosition; }
    void SetScrollVPosition(int AScrollVPosition);
    int CurrentPage() const { return FCurrentPage; }
    void SetCurrentPage(int ACurrentPage);
    int HoverPage() const { return FHoverPage; }
    void SetHoverPage(int AHoverPage);
    int HorizontalTiles() const { return FHorizontalTiles; }
    double HorzDpmm() const { return horzdpmm; }
    double VertDpmm() const { return vertdpmm; }
    TTrackMode Mode() const { return TrackMode; }
    QScrollBar *ScrollBarHorz() const { return FScrollBarHorz; }
    QScrollBar *ScrollBarVert() const { return FScrollBarVert; }

    double ZoomFactorPageHeightFit(int ANumPagesHigh);
    double ZoomFactorPageWidthFit(int ANumPagesWide);
    double ZoomFactorPageFit(int ANumPagesHigh, int ANumPagesWide);

    QPoint PageOffset(int pageno);
    int PageAt(int x, int y);
    double SubPageStartX(int pageno) const;
    double SubPageStartY(int pageno) const;
    double PrintWidth() const;
    double PrintHeight() const;
    double TiledPaperWidth() const;
    double TiledPaperHeight() const;
    double ShownPageWidth() const;
    double ShownPageHeight() const;
    int GetTotalPixelWidth();
    int GetTotalPixelHeight();
    int TotalPixelWidth() { return GetTotalPixelWidth(); }
    int TotalPixelHeight() { return GetTotalPixelHeight(); }

    // outofbounds also when the point lies past the page's right or bottom
    // edge, or on no page of the document.
    void ScreenToPageMM(int x, int y, int &page, double &mmx, double &mmy, bool &outofbounds);
    void MoveTo(int page, double mmx, double mmy);
    void ScrollToViewFullPage(int APage);
    bool PartialPageVisible(int APage);
    bool IsTracking() const { return TrackMode != tmNone; }
    bool IsMarginTracking() const { return TrackMode >= tmLeftMargin; }

    void UpdateScrollBars();
    void UpdateHorizontalTiles();

    TNotifyEvent OnScrollEvent;
    TNotifyEvent OnPageChange;

    // Duration of the last paint in ms; first and last page index it computed.
    double t1 = 0;
    int drawpagemin = 0;
    int drawpagemax = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    void MouseMove(Qt::MouseButtons buttons, int x, int y);
    void DrawPage(QPainter &c, int p);
    void DrawPaper(QPainter &c, int p);
    void DrawPageFrame(QPainter &c, int p);
    void DrawBottomPageNumber(QPainter &c, int p);
    void DrawBackgroundPageNumbers(QPainter &c, int p);
    void DrawMargins(QPainter &c, int first, int last);

    QScrollBar *FScrollBarHorz = nullptr;
    QScrollBar *FScrollBarVert = nullptr;
    double vertdpmm = 0;
    double horzdpmm = 0;
    TTrackMode TrackMode = tmNone;
    int TrackStartX = 0;
    int TrackStartY = 0;
    TQuorPrintDocument *FDocument = nullptr;
    QColor FColor;
    bool FShowMargins = false;
    bool FShowMarginArrows = false;
    bool FShowShadow = false;
    bool FShowBottomPageNumbers = false;
    QString FShowBottomPageNumberPrefix;
    bool FShowBackgroundPageNumbers = false;
    bool FShowFullPages = false;
    bool FShowCurrentPageBorder = false;
    bool FTrackMargins = false;
    bool FTrackGrab = true;
    bool FTrackDown = false;
    double FZoom = 1.0;
    bool FDoubleBuffered = false;
    bool FTileHorizontal = false;
    bool FTileVertical = false;
    int FCurrentPage = 0;
    int FHoverPage = 0;
    int FScrollHPosition = 0;
    int FScrollVPosition = 0;
    QCursor FGrabCursor1;
    QCursor FGrabCursor2;
    QPixmap FMarginArrowsLR;
    QPixmap FMarginArrowsTB;
    QStyle *FRibbonStyle = nullptr;
    int FHorizontalTiles = 1;
    int FDownX = 0;
    int FDownY = 0;

private:
    bool usable() const;
    double fontPoints() const;
    int scrollBarExtent() const;
    void scrollBarChange();
};
