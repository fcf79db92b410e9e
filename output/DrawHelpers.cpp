/*
 * Draws a small position mark, the outline and caption of a selected box, and a two-colour
 * gradient inside a rotated rectangle. The selection marker is composed in an image of its own and
 * then placed on the canvas. The gradient consists of one-pixel lines clipped to the rectangle;
 * for metafiles the same line code first fills an image. Shared helpers round, reduce angles and
 * find the visible area, which keeps extreme coordinates from overflowing an int and limits the
 * lines drawn. Box angles are in degrees, counter-clockwise with y running down. The marker and
 * the gradient leave the canvas with a changed pen.
 */
#include "output/DrawHelpers.h"

#include "output/EmfCanvas.h"
#include "output/Picture.h"
#include "output/ShadowFuncs.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zolt
{

namespace
{

constexpr double kDeg = M_PI / 180.0;

// Rounds to the nearest int, by default with halves going to the even neighbour, so 2.5 gives 2.
// The clamp comes before the conversion because converting a double outside the range of int is
// undefined; infinities and NaN give 0.
int R(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

// Mixes each of the three colour bytes separately: w = 0 gives c1, w = 1 gives c2, and bytes 0 and
// 255 at w = 0.5 give 128. Bits above the lowest 24 are dropped.
TColor interpolate(TColor c1, TColor c2, double w)
{
    auto ch = [&](int shift) {
        const double a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
        return TColor(std::clamp(R(a * (1 - w) + w * b), 0, 255)) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

// Whole turns removed so that huge angles neither loop nor lose all precision.
double reduceAngle(double a)
{
    if (!std::isfinite(a))
        return 0;
    // fmod keeps the sign, so -450 becomes -90 and 720 becomes 0.
    return std::fmod(a, 360.0);
}

// The device rows and columns a painter canvas can show; a wide default for others.
QRect visibleArea(TCanvas &canvas)
{
    constexpr int kWide = 50000;
    if (auto *pc = dynamic_cast<TPainterCanvas *>(&canvas)) {
        QPainter *p = pc->painter();
        if (p && p->device() && p->isActive()) {
            const QRect device(0, 0, p->device()->width(), p->device()->height());
            bool invertible = false;
            // Maps the device rectangle back into the coordinates the drawing code uses, with two
            // units to spare on each side. A transform without an inverse, such as a zero scale,
            // falls through to the wide default.
            const QTransform inverse = p->deviceTransform().inverted(&invertible);
            if (invertible)
                return inverse.mapRect(QRectF(device)).toAlignedRect().adjusted(-2, -2, 2, 2);
        }
    }
    return QRect(-kWide, -kWide, 2 * kWide, 2 * kWide);
}

} // namespace

void DrawPositionMark(TCanvas &canvas, double x, double y)
{
    const int cx = R(x), cy = R(y);
    // Five adjacent rows, from cy - 2 to cy + 2, make a small filled square in the canvas's
    // current pen.
    for (int i = -2; i <= 2; ++i)
        canvas.line(cx - 2, cy + i, cx + 2, cy + i);
}

void DrawSelectionMarker(TCanvas &canvas, const QString &caption, TCaptionOrientation orientation, double x,
                         double y, double dx, double dy, double hd, double vd, double angle, double zoom)
{
    canvas.setPen(FromRgb(0xC1, 0xD0, 0xE9), 5);
    canvas.setBrush(FromRgb(0xC1, 0xD0, 0xE9), TBrushStyle::Clear);
    // Written as a negated comparison so that NaN is refused too. The sum is finite only if each
    // of its terms is, which tests them all at once.
    if (!(hd > 0) || !(vd > 0) || !std::isfinite(x + y + dx + dy + zoom))
        return;
    const double a = reduceAngle(angle);
    const double ca = std::cos(a * kDeg), sa = std::sin(a * kDeg);

    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(16);
    const QFontMetricsF fm(font);
    const double mL = 4, mR = 4;
    const double mT = orientation == coTop ? 4 : 0, mB = mT;
    const double L = orientation == coTop ? 20 : 0;
    const int labelW = R(fm.horizontalAdvance(caption + QStringLiteral("  ")));
    const int wR = orientation == coRight ? labelW : 0;

    // For a caption on top, A lies 20 pixels beyond the first side, at right angles to it. It only
    // enters the minima below, which makes room for the label in the image.
    const QPointF A = orientation == coTop ? QPointF(x - sa * L / hd, y - ca * L / vd) : QPointF(x, y);
    // Margins are in pixels and the box in page units, hence the division by hd and vd. The
    // outline starts at the box corner here and is moved back by the margin when the image is
    // placed.
    const double DX = dx + (mL + mR) / hd, DY = dy + (mT + mB) / vd;
    const QPointF C0(x, y);
    const QPointF C1(x + ca * DX, y - sa * DX);
    const QPointF C2(x + sa * DY, y + ca * DY);
    const QPointF C3(C1.x() + sa * DY, C1.y() + ca * DY);
    const double minX = std::min({C0.x(), C1.x(), C2.x(), C3.x(), A.x()});
    const double minY = std::min({C0.y(), C1.y(), C2.y(), C3.y(), A.y()});
    const double maxX = std::max({C0.x(), C1.x(), C2.x(), C3.x()});
    const double maxY = std::max({C0.y(), C1.y(), C2.y(), C3.y()});
    // Page units to image pixels, with the least x and y at 0.
    auto inB = [&](QPointF p) { return QPointF(R(hd * (p.x() - minX)), R(vd * (p.y() - minY))); };

    // Computed in 64 bits: R allows up to 1e9 for each term, so the product could not be held in
    // an int. The size is tested before the image is allocated.
    const qint64 bw = qint64(R(hd * (maxX - minX))) + wR + 1, bh = qint64(R(vd * (maxY - minY))) + 1;
    if (bw <= 0 || bh <= 0 || bw * bh > kMaxComposedPixels)
        return;
    QImage B(int(bw), int(bh), QImage::Format_ARGB32);
    // The background has blue 0 while the outline and text colours have blue 255, so the blue
    // channel tells drawn pixels from empty ones for AlphaFromBlue.
    B.fill(Qt::black);
    {
        // The inner block ends the painter before the image's pixels are changed and the image is
        // drawn.
        QPainter p(&B);
        p.setRenderHint(QPainter::Antialiasing, false);
        const QColor outline(0xC8, 0xCF, 0xFF);
        p.setPen(QPen(outline, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(inB(C0), inB(C2));
        p.drawLine(inB(C1), inB(C3));
        p.drawLine(inB(C0), inB(C1));
        p.drawLine(inB(C2), inB(C3));
        if (!caption.isEmpty() && zoom > 0.25) {
            const QString text = QLatin1Char(' ') + caption + QLatin1Char(' ');
            QPointF at;
            double rot = 0;
            switch (orientation) {
            case coRight:
                at = QPointF(B.width() - wR, -1);
                break;
            case coTop:
                at = inB(A) + QPointF(0, a == 0 ? 4 : 0);
                rot = a;
                break;
            case coLeft:
                // Inside the outline along its first side, turned with the box, so
                // that it stays visible whatever the neighbours.
                at = inB(C0) + QPointF(sa * 3, ca * 3);
                rot = a;
                break;
            }
            p.setFont(font);
            p.translate(at);
            // QPainter turns clockwise for positive angles when y runs down, so the box angle is
            // negated. Translating first makes the label turn about its own corner.
            p.rotate(-rot);
            const QRectF box(0, 0, fm.horizontalAdvance(text), fm.height());
            p.fillRect(box, outline);
            p.setPen(QColor(0, 0, 0xFF));
            p.drawText(QPointF(0, fm.ascent()), text);
        }
    }
    AlphaFromBlue(B);
    // Moves the outline out by the margins along the box's own axes. At angle 0, a box 100 pixels
    // wide at pixel 50 gets an outline from 46 to 154.
    canvas.drawImage(R(hd * minX - ca * mL - sa * mT), R(vd * minY + sa * mL - ca * mT), B, 255);
    canvas.setPen(clBlack, 5);
}

void DrawLinearGradient(TCanvas &canvas, TColor c1, double x, double y, double dx, double dy, double r, double g,
                        TColor c2)
{
    canvas.setPen(canvas.pen().color, 1, TPenStyle::Solid);
    if (!std::isfinite(x + y + dx + dy))
        return;
    // A metafile gets the gradient as one picture: hundreds of one-pixel lines look
    // striped in programs that smooth their lines, and make the file large.
    if (dynamic_cast<TEmfCanvas *>(&canvas) || dynamic_cast<TWmfCanvas *>(&canvas)) {
        const double cr = std::cos(reduceAngle(r) * kDeg), sr = std::sin(reduceAngle(r) * kDeg);
        const QRect box = QPolygonF({QPointF(x, y), QPointF(x + cr * dx, y - sr * dx),
                                     QPointF(x + cr * dx + sr * dy, y - sr * dx + cr * dy),
                                     QPointF(x + sr * dy, y + cr * dy)})
                              .boundingRect()
                              .toAlignedRect();
        if (box.width() >= 1 && box.height() >= 1 && qint64(box.width()) * box.height() <= kMaxRasterPixels) {
            QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            TColor last;
            {
                QPainter p(&image);
                // With the origin shifted, the nested call can use the same coordinates as the
                // canvas; it draws on a painter canvas and so goes on to the line code.
                p.translate(-box.topLeft());
                TPainterCanvas raster(&p, canvas.dpiX(), canvas.dpiY());
                DrawLinearGradient(raster, c1, x, y, dx, dy, r, g, c2);
                last = raster.pen().color;
            }
            canvas.drawImage(box.x(), box.y(), image, 255);
            // Leaves the pen colour that the nested call ended with, as drawing the lines directly
            // would.
            canvas.setPen(last, 1, TPenStyle::Solid);
            return;
        }
    }
    r = reduceAngle(r);
    g = reduceAngle(g);
    const double cr = std::cos(r * kDeg), sr = std::sin(r * kDeg);
    const QPoint P0(R(x), R(y));
    const QPoint P1(R(x + cr * dx), R(y - sr * dx));
    const QPoint P2(R(x + cr * dx + sr * dy), R(y - sr * dx + cr * dy));
    const QPoint P3(R(x + sr * dy), R(y + cr * dy));
    const double minX = std::min({x, double(P0.x()), double(P1.x()), double(P2.x()), double(P3.x())});
    const double maxX = std::max({x, double(P0.x()), double(P1.x()), double(P2.x()), double(P3.x())});
    const double minY = std::min({y, double(P0.y()), double(P1.y()), double(P2.y()), double(P3.y())});
    const double maxY = std::max({y, double(P0.y()), double(P1.y()), double(P2.y()), double(P3.y())});
    const double mx = (minX + maxX) / 2, my = (minY + maxY) / 2;

    // u is the direction of the lines of equal colour, 0 for horizontal and 90 for vertical. Half
    // a turn gives the same lines in reverse order, so each step of 180 swaps the colours. With g
    // = 180 and r = 0, u becomes 0 and the rows run from c2 at the top to c1 at the bottom.
    double u = g - r;
    while (u > 135) {
        u -= 180;
        std::swap(c1, c2);
    }
    while (u <= -45) {
        u += 180;
        std::swap(c1, c2);
    }
    const double t = std::tan(u * kDeg);

    const QRect vis = visibleArea(canvas);
    // The lines below span the whole bounding box; this clip cuts them to the rotated rectangle
    // and must be removed at the end.
    canvas.setClipPolygon(QPolygon({P0, P1, P2, P3}));
    auto pen = [&](double w) { canvas.setPen(interpolate(c1, c2, std::min(w, 1.0)), 1, TPenStyle::Solid); };
    if (u == 0) {
        for (int j = std::max(R(minY), vis.top()); j <= std::min(R(maxY - 1), vis.bottom()); ++j) {
            pen(maxY == minY ? 1 : (j - minY) / (maxY - minY));
            canvas.line(R(minX), j, R(maxX), j);
        }
    } else if (u == 90) {
        // Runs from right to left, so c1 is on the right, as in the steep case below.
        for (int i = std::min(R(maxX - 1), vis.right()); i >= std::max(R(minX), vis.left()); --i) {
            pen(maxX == minX ? 1 : (maxX - i) / (maxX - minX));
            canvas.line(i, R(minY), i, R(maxY));
        }
    } else if (u > 45) {
        // Z is how far a steep line moves sideways over the full height. Y is half the width the
        // lines must cover; P0 and P1 are enough for it because the opposite corners mirror them
        // about the centre.
        const double Z = (maxY - minY) / t;
        const double Y = std::max(std::fabs(mx - P0.x() - (my - P0.y()) / t), std::fabs(mx - P1.x() - (my - P1.y()) / t));
        const double S = 2 * Y;
        // Skips a rectangle with almost no extent, which also keeps S away from zero in the
        // division by S below.
        if (S > 0.3) {
            // Only the lines that cross the visible part: x of line k at row y is
            // mx + Y - k/2 + Z * ((y - minY) / (maxY - minY) - 1/2).
            const double y0 = std::clamp<double>(vis.top(), minY, maxY), y1 = std::clamp<double>(vis.bottom(), minY, maxY);
            const double span = maxY > minY ? maxY - minY : 1;
            // A line's offset changes evenly with y, so its extremes over the visible rows are at
            // the two end rows.
            const double z0 = Z * ((y0 - minY) / span - 0.5), z1 = Z * ((y1 - minY) / span - 0.5);
            const double kFrom = 2 * (mx + Y + std::min(z0, z1) - vis.right()) - 2;
            const double kTo = 2 * (mx + Y + std::max(z0, z1) - vis.left()) + 2;
            // Lines are half a pixel apart: S = 100 gives k from 0 to 200, with colour weight k /
            // 200. A negative limit becomes -1, so the loop does not run when nothing is visible.
            const int n = int(std::clamp<double>(std::min<double>(R(2 * S), kTo), -1, 1e9));
            for (int k = int(std::clamp(kFrom, 0.0, 1e9)); k <= n; ++k) {
                pen(k / S / 2);
                canvas.line(R(mx + Y - k / 2.0 - Z / 2), R(minY), R(mx + Y - k / 2.0 + Z / 2), R(maxY));
            }
        }
    } else {
        // The flat case mirrors the steep one with x and y exchanged: Z is the rise over the full
        // width, and k moves the lines downward.
        const double Z = t * (maxX - minX);
        const double Y = std::max(my - P0.y() - t * (mx - P0.x()), my - P1.y() - t * (mx - P1.x()));
        const double S = 2 * Y;
        if (S > 0.3) {
            // Only the lines that cross the visible part: y of line k at column x is
            // my - Y + k/2 + Z * ((x - minX) / (maxX - minX) - 1/2).
            const double x0 = std::clamp<double>(vis.left(), minX, maxX), x1 = std::clamp<double>(vis.right(), minX, maxX);
            const double span = maxX > minX ? maxX - minX : 1;
            const double z0 = Z * ((x0 - minX) / span - 0.5), z1 = Z * ((x1 - minX) / span - 0.5);
            // With vis.top() 100, my 500, Y 500 and offsets of 0 this gives 198, so the lines
            // above the visible part are skipped. The 2 taken off is a margin for rounding.
            const double kFrom = 2 * (vis.top() - my + Y - std::max(z0, z1)) - 2;
            const double kTo = 2 * (vis.bottom() - my + Y - std::min(z0, z1)) + 2;
            const int n = int(std::clamp<double>(std::min<double>(R(2 * S), kTo), -1, 1e9));
            for (int k = int(std::clamp(kFrom, 0.0, 1e9)); k <= n; ++k) {
                pen(k / S / 2);
                canvas.line(R(maxX), R(my - Y + k / 2.0 + Z / 2), R(minX), R(my - Y + k / 2.0 - Z / 2));
            }
        }
    }
    canvas.clearClip();
}

} // namespace zolt
