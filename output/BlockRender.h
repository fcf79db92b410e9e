#pragma once

// Drawing and writing one box with its layout block: shadow, frame, text runs and
// pictures on a canvas, and the box's part of TXT, RTF, PDF, SVG and HTML files.

#include "output/GraphReps.h"
#include "templates/Layout.h"

#include <QStringList>

class QIODevice;

namespace zolt
{
class TCanvas;
class TPrintPDF;
} // namespace zolt

// Draws text on its baseline at (x + xoff, y + yoff) spread to exactly width pixels:
// the font's advances are changed by one pixel at evenly spaced characters. Nothing
// for width 0, an empty text or a single NUL; longer texts than 1023 characters are
// cut there.
void TextOutJustified(zolt::TCanvas &canvas, int x, int y, int width, int xoff, int yoff, QString text);

// The runs of rep's display list (built when missing) on canvas. asmask draws all text
// black; ignoreRepAngle draws as if the box were not rotated.
void RenderDisplayList(const TRenderContents &contents, zolt::TCanvas &canvas, double horzdpmm,
                       double vertdpmm, double zoom, int offx, int offy, TLayoutRep *Rep,
                       bool RemoveEmptyLines, bool showselection, bool asmask, bool ignoreRepAngle);

// A picture run: its item's frame over the pixel box, the picture inset by the frame's
// paddings. A picture that cannot be loaded leaves the empty frame.
void DrawPictureEntry(zolt::TCanvas &canvas, const QString &source, TRenderFrame *frame, int px, int py,
                      int w, int h, double angle, double zoom, double horzdpmm, double vertdpmm, int offx,
                      int offy, bool showselection);

// The whole box: shadow, frame, runs.
void Render(const TRenderContents &contents, zolt::TCanvas &canvas, double horzdpmm, double vertdpmm,
            double zoom, int offx, int offy, TLayoutRep *Rep, bool RemoveEmptyLines, bool showselection,
            bool hideshadows);

// Plain text lines; leftmargin in millimetres.
void RenderTXT(const TRenderContents &contents, QIODevice &out, TLayoutRep *Rep, double leftmargin);
// fonts: the document's font table; colors: its colour keys (ColorToHexKey), the
// colour table index being the position + 1.
void RenderRTF(const TRenderContents &contents, QIODevice &out, const QStringList &fonts,
               const QStringList &colors, TLayoutRep *Rep, bool RemoveEmptyLines, double leftmargin,
               double rightmarginpos, bool isleft, bool samey);
void RenderPDF(const TRenderContents &contents, zolt::TPrintPDF &pdf, TLayoutRep *Rep, bool RemoveEmptyLines);
void RenderSVG(const TRenderContents &contents, QIODevice &out, TLayoutRep *Rep);
void RenderHTML(const TRenderContents &contents, QIODevice &out, TLayoutRep *Rep);

void DrawPicturePDF(zolt::TPrintPDF &pdf, const QString &source, double x, double y, double w, double h,
                    double angle, double k, const TRenderFrame *frame);
void DrawPictureSVG(QIODevice &out, const QString &source, double x, double y, double w, double h,
                    double angle, const TRenderFrame *frame);

// An angle for SVG: the shortest exact form, "." as separator.
QString AngleToSVG(double v);
