#pragma once

#include "templates/PageTiles.h"

#include <QObject>
#include <QPoint>
#include <functional>

class QPainter;

// Page drawing handler: sender, canvas, page (from 1), device position of the
// page's top-left corner, device pixels per mm across and down, zoom.
using TPageRenderEvent =
    std::function<void(QObject *sender, QPainter *canvas, int render_page, QPoint offset,
                       double horzdpmm, double vertdpmm, double zoom)>;
using TNotifyEvent = std::function<void(QObject *sender)>;

// The pages of an output for showing and printing: equal pages of a size in
// mm, the paper, its margins and, for a sheet larger than the paper, the
// tiling over several sheets of paper. Whoever wants a page drawn calls Render.
class TQuorPrintDocument : public QObject
{
    Q_OBJECT
public:
    explicit TQuorPrintDocument(QObject *owner = nullptr);

    double Width() const { return FWidth; }
    void SetWidth(double v) { FWidth = v; }
    double Height() const { return FHeight; }
    void SetHeight(double v) { FHeight = v; }
    double PageOverlap() const { return FPageOverLap; }
    void SetPageOverlap(double v) { FPageOverLap = v; }
    int NumPages() const { return FNumPages; }
    void SetNumPages(int v) { FNumPages = v; }
    double PaperWidth() const { return FPaperWidth; }
    void SetPaperWidth(double v) { FPaperWidth = v; }
    double PaperHeight() const { return FPaperHeight; }
    void SetPaperHeight(double v) { FPaperHeight = v; }
    double LeftMargin() const { return FLeftMargin; }
    double RightMargin() const { return FRightMargin; }
    double TopMargin() const { return FTopMargin; }
    double BottomMargin() const { return FBottomMargin; }
    void SetLeftMargin(double v);
    void SetRightMargin(double v);
    void SetTopMargin(double v);
    void SetBottomMargin(double v);

    TPageRenderEvent OnRender;
    TNotifyEvent OnMarginChange;

    int GetPagesWide() const;
    int GetPagesHigh() const;
    int PagesWide() const { return GetPagesWide(); }
    int PagesHigh() const { return GetPagesHigh(); }
    // Tile starts on the sheet for a tile column or row counted from 0.
    double TileStartX(int column) const;
    double TileStartY(int row) const;

    virtual void Render(QObject *sender, QPainter *canvas, int render_page, QPoint offset,
                        double horzdpmm, double vertdpmm, double zoom);

protected:
    double FWidth = 0;
    double FHeight = 0;
    int FNumPages = 0;
    double FPageOverLap = 0;
    double FPaperWidth = 0;
    double FPaperHeight = 0;
    double FLeftMargin = 0;
    double FTopMargin = 0;
    double FBottomMargin = 0;
    double FRightMargin = 0;

private:
    void setMargin(double &field, double value, double paper, double opposite);
};
