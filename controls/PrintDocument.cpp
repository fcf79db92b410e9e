/*
 * Holds the measures of an output's pages and paper, works out how a large sheet is tiled over
 * several papers, and passes drawing on to a handler. Tile counts and starts are computed anew
 * from the current fields on each call, so they follow every change of size, margin or overlap.
 */
#include "controls/PrintDocument.h"

#include <algorithm>
#include <climits>
#include <cmath>

TQuorPrintDocument::TQuorPrintDocument(QObject *owner) : QObject(owner) {}

int TQuorPrintDocument::GetPagesWide() const
{
    return TileCount(FWidth, FPaperWidth, FLeftMargin, FRightMargin, FPageOverLap);
}

int TQuorPrintDocument::GetPagesHigh() const
{
    return TileCount(FHeight, FPaperHeight, FTopMargin, FBottomMargin, FPageOverLap);
}

double TQuorPrintDocument::TileStartX(int column) const
{
    return TileStart(column, GetPagesWide(), FPaperWidth, FLeftMargin, FRightMargin, FPageOverLap);
}

double TQuorPrintDocument::TileStartY(int row) const
{
    return TileStart(row, GetPagesHigh(), FPaperHeight, FTopMargin, FBottomMargin, FPageOverLap);
}

void TQuorPrintDocument::setMargin(double &field, double value, double paper, double opposite)
{
    // An unchanged value returns before the handler is called. The limit uses the paper size of
    // this moment: with paper 210 and an opposite margin of 20, a value of 200 becomes 189. While
    // the paper is still 0 every margin becomes 0, so set the paper size first.
    if (value == field) return;
    if (value < 0) {
        field = 0;
    } else {
        // At most paper - opposite - 1, so at least 1 mm stays to print on;
        // never below 0 even when the paper is smaller than that.
        field = std::max(0.0, std::min(value, paper - opposite - 1));
    }
    if (OnMarginChange) OnMarginChange(this);
}

void TQuorPrintDocument::SetLeftMargin(double v) { setMargin(FLeftMargin, v, FPaperWidth, FRightMargin); }
void TQuorPrintDocument::SetRightMargin(double v) { setMargin(FRightMargin, v, FPaperWidth, FLeftMargin); }
void TQuorPrintDocument::SetTopMargin(double v) { setMargin(FTopMargin, v, FPaperHeight, FBottomMargin); }
void TQuorPrintDocument::SetBottomMargin(double v) { setMargin(FBottomMargin, v, FPaperHeight, FTopMargin); }

void TQuorPrintDocument::Render(QObject *sender, QPainter *canvas, int render_page, QPoint offset,
                                double horzdpmm, double vertdpmm, double zoom)
{
    // Without a handler nothing is drawn.
    if (OnRender) OnRender(sender, canvas, render_page, offset, horzdpmm, vertdpmm, zoom);
}
