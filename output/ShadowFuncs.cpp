#include "output/ShadowFuncs.h"

#include <algorithm>
#include <cmath>

namespace zolt
{

void ApplyColorMatrix(QImage &bitmap, TColor c1, TColor c2, TColor c3)
{
    if (bitmap.isNull())
        return;
    if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    auto part = [](TColor c, int shift) { return ((c >> shift) & 0xFF) / 255.0; };
    const double r1 = part(c1, 0), g1 = part(c1, 8), b1 = part(c1, 16);
    const double r2 = part(c2, 0), g2 = part(c2, 8), b2 = part(c2, 16);
    const double r3 = part(c3, 0), g3 = part(c3, 8), b3 = part(c3, 16);
    auto channel = [](double v) { return std::min(255, int(std::nearbyint(v))); };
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
