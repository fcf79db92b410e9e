#pragma once

// What the EMF and WMF canvases share: page size, coordinates and DIBs.

#include "output/EmfCanvas.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace zolt
{
class TPicture;

namespace metafile
{

// A coordinate rounded and kept within 32 bits; not finite gives 0.
qint32 clampCoord(double v);
// The page in 96-dpi pixels, at least 1 x 1.
QSize pagePixels(double widthMM, double heightMM);
QImage toArgb(const QImage &image);
bool isOpaque(const QImage &argb);
// A BITMAPINFOHEADER for BI_RGB rows, bottom-up.
void bitmapInfoHeader(TLeBytes &out, int w, int h, int bits);
qsizetype dibBitsSize(int w, int h, int bits);
// Rows bottom-up; 32 bits: the premultiplied BGRA pixels, 24 bits: BGR.
void appendBits(TLeBytes &out, const QImage &image, int bits);
// The picture mapped onto the parallelogram, drawn into a premultiplied raster of its
// bounding box (box, in device pixels; the raster is smaller when the box exceeds the
// raster limits). False when there is nothing to draw.
bool renderPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft, QRect &box,
                   QImage &out);

} // namespace metafile
} // namespace zolt
