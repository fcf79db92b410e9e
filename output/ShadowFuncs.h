#pragma once

#include <QImage>

#include <cstddef>

class QPointF;

// Routines on 32-bit bitmaps for shadows, masks and recoloured pictures. Bitmaps are
// QImages in ARGB32 (not premultiplied) unless a routine says otherwise; row 0 is
// the top row.
namespace zolt
{

using TColor = quint32;
class TCanvas;
class TPicture;

// Box-blurs the alpha bytes in place, rows first, then columns from the bottom row
// upward. Throws std::runtime_error for an image that is not 32 bits per pixel.
void BlurAlpha(QImage &bitmap, float radius);
// Running mean over the alpha bytes of one line of n pixels, stride pixels apart
// (negative to walk upward). Position i gets the truncated mean of the values at
// max(0, i - r - 1) .. min(n - 1, i + r) before the pass. r is limited to n - 1;
// buffer holds at least n bytes.
void BlurAlphaLine(QRgb *first, int n, int r, std::ptrdiff_t stride, quint8 *buffer);

void AlphaFromBlue(QImage &bitmap);
void AlphaFromInvertedBlue(QImage &bitmap);
void SetAlphaOpaque(QImage &bitmap);
void InvertAlpha(QImage &bitmap);
// An 8-bit grey image of the source's alpha bytes.
QImage AlphaToGrayBitmap(const QImage &source);
// A new ARGB32 bitmap, every pixel the colour, opaque. Empty for sizes that are not
// positive or exceed the raster limit.
QImage CreateFilledBitmap(int width, int height, TColor color);
// A (w + 2m) x (h + 2m) bitmap whose alpha is the shape: the picture stretched into
// the inner rectangle (its dark parts opaque in proportion), or a filled rectangle;
// blurred when blur > 0. Empty when the size exceeds the limit of composed bitmaps.
QImage CreateShadowMask(int width, int height, int margin, const TPicture *picture, float blur);
// Blends a coloured, blurred shadow of a rectangle or picture onto the canvas; the
// mask's corner goes to (x - m, y - m) with m = 2 * trunc(blur + 1).
void DrawDropShadow(TCanvas &canvas, int x, int y, int width, int height, const TPicture *picture, float opacity,
                    float blur, TColor color);

// Recolours a picture whose red, green and blue stand for three colours of its
// own: pure red becomes c1, pure green c2, pure blue c3, mixtures mix them, each
// channel at most 255; alpha stays. The bitmap is converted to 32 bits first.
void ApplyColorMatrix(QImage &bitmap, TColor c1, TColor c2, TColor c3);

// Composed bitmaps (shadow masks, recoloured pictures, selection outlines) stay
// within this many pixels.
constexpr qint64 kMaxComposedPixels = 16000000;

} // namespace zolt
