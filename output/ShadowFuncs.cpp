/*
 * Builds drop shadows and recolours pictures by working directly on 32-bit pixels. DrawDropShadow
 * asks CreateShadowMask for a bitmap whose alpha is the shape: it is painted dark on white, the
 * inverted blue becomes alpha, and BlurAlpha softens that. The mask is then tinted and blended
 * onto the canvas. The smaller alpha routines share one pixel loop, which changes the image in
 * place, while ApplyColorMatrix runs on its own.
 */
#include "output/ShadowFuncs.h"

#include "output/Canvas.h"
#include "output/Picture.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace zolt
{

namespace
{

// In these formats a pixel is one QRgb, so a scan line can be walked as a QRgb array.
bool is32Bit(const QImage &img)
{
    switch (img.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return true;
    default:
        return false;
    }
}

// Does not check the format: the caller must pass a 32-bit image. The non-const scanLine detaches
// shared data, so other copies of the QImage keep their pixels.
template <typename F> void forEachPixel(QImage &bitmap, F f)
{
    if (bitmap.isNull())
        return;
    const int w = bitmap.width(), h = bitmap.height();
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = f(line[x]);
    }
}

// Expects a in 0..255, since higher bits are shifted out and 256 would give 0. Colour bytes are
// not rescaled.
inline QRgb withAlpha(QRgb p, int a) { return (p & 0x00FFFFFFu) | (QRgb(a) << 24); }

} // namespace

// Keeps a running sum, so the cost does not grow with r. The alphas are copied to buffer first
// because pixels already overwritten are still needed when they leave the window. With r = 1, the
// alphas 0, 0, 255, 0, 0 become 0, 85, 63, 63, 85: position 2 averages positions 0 to 3, 255 / 4 =
// 63.
void BlurAlphaLine(QRgb *first, int n, int r, std::ptrdiff_t stride, quint8 *buffer)
{
    if (n <= 0 || !first)
        return;
    // Keeps the first sum inside the buffer; n is at least 1 here, so the bounds are in order.
    r = std::clamp(r, 0, n - 1);
    for (int i = 0; i < n; ++i)
        buffer[i] = quint8(qAlpha(first[i * stride]));
    int sum = 0;
    for (int i = 0; i <= r; ++i)
        sum += buffer[i];
    int count = r + 1;
    for (int i = 0; i < n; ++i) {
        QRgb &p = first[i * stride];
        p = withAlpha(p, sum / count);
        // The mean is already written, so these two steps prepare the window for i + 1. Near the
        // ends only one of them applies and count changes.
        if (i + r + 1 < n) {
            sum += buffer[i + r + 1];
            ++count;
        }
        if (i > r) {
            sum -= buffer[i - r - 1];
            --count;
        }
    }
}

void BlurAlpha(QImage &bitmap, float radius)
{
    // A null image has an invalid format and so throws as well.
    if (!is32Bit(bitmap))
        throw std::runtime_error("Alpha blurring only works for 32-bit bitmaps");
    // RGB32 has no usable alpha. The caller's bitmap itself changes format here, starting at alpha
    // 255.
    if (bitmap.format() == QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    const int w = bitmap.width(), h = bitmap.height();
    if (w == 0 || h == 0)
        return;
    // NaN and infinity count as 0, and the cap keeps the conversion to int defined. Radius 0 still
    // averages a pixel with the one before it, so a caller wanting no blur must skip the call.
    const float rr = std::isfinite(radius) ? std::clamp(radius, 0.0f, 1e6f) : 0.0f;
    const int r = int(std::nearbyint(rr));
    // The alpha plane is blurred on its own: rows with BlurAlphaLine's running sum,
    // then all columns at once, a running sum per column, walking the rows from the
    // bottom upward (the window is one wider on the side already done, and which
    // side that is must not change with the storage order). Results equal
    // BlurAlphaLine's along each column.
    std::vector<quint8> plane(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(bitmap.constScanLine(y));
        quint8 *out = plane.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            out[x] = quint8(qAlpha(line[x]));
    }
    {
        const int rw = std::min(r, w - 1);
        std::vector<quint8> orig(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            quint8 *row = plane.data() + size_t(y) * size_t(w);
            std::copy(row, row + w, orig.begin());
            int sum = 0;
            for (int i = 0; i <= rw; ++i)
                sum += orig[size_t(i)];
            int count = rw + 1;
            for (int i = 0; i < w; ++i) {
                row[i] = quint8(sum / count);
                if (i + rw + 1 < w) {
                    sum += orig[size_t(i + rw + 1)];
                    ++count;
                }
                if (i > rw) {
                    sum -= orig[size_t(i - rw - 1)];
                    --count;
                }
            }
        }
    }
    {
        // Limited by the height separately, as the row pass used the width.
        const int rh = std::min(r, h - 1);
        // Rows are overwritten while their old values must still be subtracted, so the sums read
        // from a copy.
        const std::vector<quint8> orig = plane;
        // Counts rows from the bottom: i = 0 is row h - 1. The output row below uses the same
        // mapping.
        auto src = [&](int i) { return orig.data() + size_t(h - 1 - i) * size_t(w); };
        std::vector<int> sum(size_t(w), 0);
        for (int i = 0; i <= rh; ++i) {
            const quint8 *a = src(i);
            for (int x = 0; x < w; ++x)
                sum[size_t(x)] += a[x];
        }
        // One count serves all columns, since their windows cover the same rows.
        int count = rh + 1;
        for (int i = 0; i < h; ++i) {
            quint8 *out = plane.data() + size_t(h - 1 - i) * size_t(w);
            for (int x = 0; x < w; ++x)
                out[x] = quint8(sum[size_t(x)] / count);
            if (i + rh + 1 < h) {
                const quint8 *a = src(i + rh + 1);
                for (int x = 0; x < w; ++x)
                    sum[size_t(x)] += a[x];
                ++count;
            }
            if (i > rh) {
                const quint8 *a = src(i - rh - 1);
                for (int x = 0; x < w; ++x)
                    sum[size_t(x)] -= a[x];
                --count;
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        const quint8 *a = plane.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x)
            line[x] = withAlpha(line[x], a[x]);
    }
}

void AlphaFromBlue(QImage &bitmap)
{
    forEachPixel(bitmap, [](QRgb p) { return withAlpha(p, qBlue(p)); });
}

// Reads blue alone: black becomes opaque, white transparent, blue 200 gives alpha 55, and pure
// red, having no blue, becomes opaque.
void AlphaFromInvertedBlue(QImage &bitmap)
{
    forEachPixel(bitmap, [](QRgb p) { return withAlpha(p, 255 - qBlue(p)); });
}

void SetAlphaOpaque(QImage &bitmap)
{
    forEachPixel(bitmap, [](QRgb p) { return withAlpha(p, 255); });
}

void InvertAlpha(QImage &bitmap)
{
    forEachPixel(bitmap, [](QRgb p) { return withAlpha(p, 255 - qAlpha(p)); });
}

QImage AlphaToGrayBitmap(const QImage &source)
{
    QImage target(source.size(), QImage::Format_Grayscale8);
    if (source.isNull())
        return target;
    // Brings any source format to one QRgb per pixel; a format without alpha yields 255
    // throughout.
    const QImage src = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        uchar *out = target.scanLine(y);
        for (int x = 0; x < src.width(); ++x)
            out[x] = uchar(qAlpha(in[x]));
    }
    return target;
}

QImage CreateFilledBitmap(int width, int height, TColor color)
{
    // The product is formed in 64 bits, so large sizes cannot wrap round and pass the limit.
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxComposedPixels)
        return QImage();
    QImage img(width, height, QImage::Format_ARGB32);
    // TColor holds red in its lowest byte: 0x0080FF gives red 255, green 128, blue 0.
    img.fill(qRgba(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF), 255));
    return img;
}

QImage CreateShadowMask(int width, int height, int margin, const TPicture *picture, float blur)
{
    // Summed in 64 bits to avoid overflow; negative sizes and margins count as 0. A zero width
    // with a positive margin still gives a mask, wholly transparent.
    const qint64 w = qint64(std::max(width, 0)) + 2 * qint64(std::max(margin, 0));
    const qint64 h = qint64(std::max(height, 0)) + 2 * qint64(std::max(margin, 0));
    if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX || w * h > kMaxComposedPixels)
        return QImage();
    QImage mask(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    // White turns into alpha 0 below, so the margin and whatever the picture leaves unpainted cast
    // no shadow.
    mask.fill(0xFFFFFFFF);
    if (width > 0 && height > 0) {
        // The block ends the painter before the pixels are reinterpreted and edited.
        QPainter p(&mask);
        const QRect inner(margin, margin, width, height);
        if (picture && !picture->isEmpty())
            picture->draw(p, inner);
        else
            p.fillRect(inner, Qt::black);
    }
    // Opaque throughout, so the premultiplied pixels are the plain ones.
    mask.reinterpretAsFormat(QImage::Format_ARGB32);
    AlphaFromInvertedBlue(mask);
    if (blur > 0)
        BlurAlpha(mask, blur);
    return mask;
}

void DrawDropShadow(TCanvas &canvas, int x, int y, int width, int height, const TPicture *picture, float opacity,
                    float blur, TColor color)
{
    // NaN would pass through clamp, and converting it to int is undefined.
    if (!std::isfinite(blur) || !std::isfinite(opacity))
        return;
    blur = std::clamp(blur, 0.0f, 10000.0f);
    // The margin leaves room for the blur to fade out. Blur 4.6 gives m = 2 * 5 = 10, while its
    // rounded radius 5 reaches at most 6 pixels.
    const int m = 2 * int(std::trunc(blur + 1));
    QImage mask = CreateShadowMask(width, height, m, picture, blur);
    if (mask.isNull())
        return;
    // Premultiplied by alpha through tables: Round(a * channel / 255).
    quint8 tr[256], tg[256], tb[256];
    // For alpha 128 and channel 200: (51200 + 255) / 510 = 100. No entry exceeds its alpha, as
    // premultiplied pixels require.
    for (int a = 0; a < 256; ++a) {
        tr[a] = quint8((2 * a * int(color & 0xFF) + 255) / 510);
        tg[a] = quint8((2 * a * int((color >> 8) & 0xFF) + 255) / 510);
        tb[a] = quint8((2 * a * int((color >> 16) & 0xFF) + 255) / 510);
    }
    forEachPixel(mask, [&](QRgb p) {
        const int a = qAlpha(p);
        return qRgba(tr[a], tg[a], tb[a], a);
    });
    // Relabels without converting; a conversion would multiply by alpha a second time.
    mask.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    const int alpha = int(std::nearbyint(std::clamp(opacity, 0.0f, 1.0f) * 255));
    canvas.drawImage(x - m, y - m, mask, alpha);
}

void ApplyColorMatrix(QImage &bitmap, TColor c1, TColor c2, TColor c3)
{
    if (bitmap.isNull())
        return;
    // Premultiplied pixels must be converted as well, since the weights apply to plain colour
    // values.
    if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // In whole numbers: channel = Round(sum of v * c / 255). A sum over 255 is never
    // exactly half way, so (2 * sum + 255) / 510 rounds like the real quotient.
    auto part = [](TColor c, int shift) { return int((c >> shift) & 0xFF); };
    const int r1 = part(c1, 0), g1 = part(c1, 8), b1 = part(c1, 16);
    const int r2 = part(c2, 0), g2 = part(c2, 8), b2 = part(c2, 16);
    const int r3 = part(c3, 0), g3 = part(c3, 8), b3 = part(c3, 16);
    // Yellow, with red parts 200 in c1 and 100 in c2, sums to 76500, which rounds to 300 and is
    // cut to 255. Pure red gives exactly c1.
    auto channel = [](int sum) { return std::min(255, (2 * sum + 255) / 510); };
    for (int y = 0; y < bitmap.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb p = line[x];
            const int R = qRed(p), G = qGreen(p), B = qBlue(p);
            line[x] = qRgba(channel(R * r1 + G * r2 + B * r3), channel(R * g1 + G * g2 + B * g3),
                            channel(R * b1 + G * b2 + B * b3), qAlpha(p));
        }
    }
}

} // namespace zolt
