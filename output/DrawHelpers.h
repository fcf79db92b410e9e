#pragma once

#include "output/Canvas.h"

#include <QString>

// Canvas routines shared by boxes and connectors on screen and printer.
namespace zolt
{

enum TCaptionOrientation { coLeft, coTop, coRight };

// A 5 x 5 square of lines centred on (x, y) with the canvas's pen.
void DrawPositionMark(TCanvas &canvas, double x, double y);
// The selection outline of a box and its caption label, blended onto the canvas.
// x, y, dx, dy: the box's first corner and side lengths in device millimetres
// (pixels / dots per millimetre); angle in degrees counter-clockwise.
void DrawSelectionMarker(TCanvas &canvas, const QString &caption, TCaptionOrientation orientation, double x,
                         double y, double dx, double dy, double horzdpmm, double vertdpmm, double angle, double zoom);
// Fills the rectangle (first corner x, y, sides dx, dy in pixels, turned by rectangle
// angle r) with a gradient from colour 1 to colour 2. Gradient angle 0 with r = 0 puts
// colour 1 at the top edge, 90 at the right edge.
void DrawLinearGradient(TCanvas &canvas, TColor color1, double x, double y, double dx, double dy, double r,
                        double g, TColor color2);

} // namespace zolt
