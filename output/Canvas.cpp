/*
 * Measures text and puts drawing calls either on a QPainter or into a list of text lines. The
 * shared base finds the font face and derives widths and advances from it. TPainterCanvas adapts
 * integer shapes to Qt's conventions and sets pen and brush before each shape that uses them. Its
 * textOut places glyphs itself, from the same faces and shaping as the measuring, so the result of
 * charAdvances can be passed back in. TRecordingCanvas paints nothing and notes the calls in
 * order, including ones the painter would drop.
 */
#include "output/Canvas.h"

#include "output/Picture.h"
#include "output/TextShaping.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <optional>

namespace zolt
{

// The lowest byte comes first: 0x123456 gives "563412". Bits above the lower 24 are ignored.
QString ColorText(TColor c)
{
    return QStringLiteral("%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace
{

// Code point at i (a lone surrogate stands for itself and is measured as U+FFFD);
// units tells how many code units it takes.
char32_t codePointAt(const QString &s, qsizetype i, int &units)
{
    const char16_t c = s.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
        units = 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1).unicode());
    }
    units = 1;
    return c;
}

} // namespace

const TFontFace *TCanvas::fontFace() const
{
    return TFontMetrics::instance().face(m_font.name, m_font.style);
}

double TCanvas::textWidthF(const QString &text) const
{
    const TFontFace *face = fontFace();
    return face ? face->textWidth(text, fontPixelSize()) : 0.0;
}

// Gives one entry per UTF-16 unit; the second unit of a surrogate pair stays 0. Without a face the
// whole list is 0.
QList<int> TCanvas::charAdvances(const QString &text) const
{
    QList<int> out(text.size(), 0);
    const TFontFace *face = fontFace();
    if (!face)
        return out;
    const double scale = fontPixelSize() / face->unitsPerEm();
    // Rounded running sums, so that the advances add up to the rounded width.
    double sum = 0;
    // With three characters of 2.4 pixels the sums 2.4, 4.8 and 7.2 round to 2, 5 and 7, so the
    // advances are 2, 3 and 2. Rounding each by itself would give 6 in place of 7.
    long prev = 0;
    if (NeedsShaping(text)) {
        // A cluster's advance goes to its first unit, in the text's logical order.
        QList<double> cluster(text.size(), 0.0);
        for (const TShapedGlyph &g : ShapeText(*face, text))
            cluster[g.cluster] += g.advance;
        for (qsizetype i = 0; i < text.size(); ++i) {
            sum += cluster[i] * scale;
            const long now = std::lround(sum);
            out[i] = int(now - prev);
            prev = now;
        }
        return out;
    }
    for (qsizetype i = 0; i < text.size();) {
        int units = 1;
        const char32_t c = codePointAt(text, i, units);
        sum += face->glyph(c).advance * scale;
        const long now = std::lround(sum);
        out[i] = int(now - prev);
        prev = now;
        i += units;
    }
    return out;
}

QSize TCanvas::textExtent(const QString &text) const
{
    const TFontFace *face = fontFace();
    if (!face)
        return QSize(0, 0);
    const double px = fontPixelSize();
    return QSize(int(std::lround(face->textWidth(text, px))), int(std::lround(face->textHeight(px))));
}

// ---------------------------------------------------------------------------

TPainterCanvas::TPainterCanvas(QPainter *painter, double dpiX, double dpiY) : m_painter(painter)
{
    QPaintDevice *dev = painter ? painter->device() : nullptr;
    // A positive resolution from the caller wins over that of the device; 96 is used when there is
    // no device either.
    m_dpiX = dpiX > 0 ? dpiX : (dev ? dev->logicalDpiX() : 96);
    m_dpiY = dpiY > 0 ? dpiY : (dev ? dev->logicalDpiY() : 96);
}

void TPainterCanvas::applyPen(bool stroke)
{
    if (!stroke || m_pen.style == TPenStyle::Clear || m_pen.color == clNone) {
        m_painter->setPen(Qt::NoPen);
        return;
    }
    QPen p(ToQColor(m_pen.color));
    // Qt takes a width of 0 as a hairline that ignores scaling, hence at least 1.
    p.setWidth(std::max(1, m_pen.width));
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    m_painter->setPen(p);
}

void TPainterCanvas::applyBrush()
{
    if (m_brush.style == TBrushStyle::Clear || m_brush.color == clNone)
        m_painter->setBrush(Qt::NoBrush);
    else
        m_painter->setBrush(ToQColor(m_brush.color));
}

// Qt's aliased one-pixel shapes: a flat-capped line leaves out its end point, a
// rectangle of width w covers w + 1 pixels.
void TPainterCanvas::line(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    applyPen(true);
    m_painter->drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

void TPainterCanvas::polyline(const QPolygon &points)
{
    // Each segment leaves out its end point, which the next one then paints as its start, so just
    // the last point of the whole stays open. Fewer than two points draw nothing.
    for (qsizetype i = 1; i < points.size(); ++i)
        line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
}

void TPainterCanvas::polygon(const QPolygon &points)
{
    if (points.size() < 2)
        return;
    applyPen(true);
    applyBrush();
    m_painter->drawPolygon(points, Qt::WindingFill);
}

void TPainterCanvas::rectangle(const QRect &r)
{
    const QRect n = r.normalized();
    if (n.width() < 1 || n.height() < 1)
        return;
    applyPen(true);
    applyBrush();
    // Qt's outline is one pixel larger than the size given, so a width of 5 is passed as 4 and
    // covers 5 pixels with a one-pixel pen.
    m_painter->drawRect(QRect(n.x(), n.y(), n.width() - 1, n.height() - 1));
}

void TPainterCanvas::fillRect(const QRect &r, TColor color)
{
    if (color == clNone)
        return;
    m_painter->fillRect(r.normalized(), ToQColor(color));
}

void TPainterCanvas::ellipse(const QRect &r)
{
    const QRect n = r.normalized();
    if (n.width() < 1 || n.height() < 1)
        return;
    applyPen(true);
    applyBrush();
    m_painter->drawEllipse(QRect(n.x(), n.y(), n.width() - 1, n.height() - 1));
}

void TPainterCanvas::arc(const QRect &r, QPoint start, QPoint end)
{
    const QRectF n = QRectF(r.normalized()).adjusted(0, 0, -1, -1);
    const QPointF c = n.center();
    // start and end just give directions from the centre. y grows downwards on the canvas while Qt
    // counts angles counterclockwise, hence the minus.
    auto angle = [&](QPoint p) { return std::atan2(-(p.y() - c.y()), p.x() - c.x()) * 180.0 / M_PI; };
    const double a0 = angle(start);
    double span = angle(end) - a0;
    // The arc runs counterclockwise from start to end. From the right (0) to the bottom (-90) the
    // span is -90 and becomes 270, or 4320 in drawArc's sixteenths of a degree. Equal directions
    // give the full ellipse.
    while (span <= 0)
        span += 360;
    applyPen(true);
    m_painter->drawArc(n, int(std::lround(a0 * 16)), int(std::lround(span * 16)));
}

void TPainterCanvas::textOut(int x, int y, const QString &text, const QList<int> *advances)
{
    const TFontFace *face = fontFace();
    const double px = fontPixelSize();
    // The negated comparison also turns away a NaN size.
    if (!face || text.isEmpty() || !(px > 0) || px > 100000)
        return;
    const double scale = px / face->unitsPerEm();
    m_painter->save();
    m_painter->translate(x, y);
    // orientation is in tenths of a degree, counterclockwise, while Qt turns clockwise for
    // positive values: 900 becomes -90 and the text runs upwards. The origin is moved first so
    // that the text turns about its own start.
    if (m_font.orientation)
        m_painter->rotate(-m_font.orientation / 10.0);
    // Points above the baseline have a negative y, so 10 pixels up moves 2 to the right.
    if (face->simulatedItalic())
        m_painter->shear(-0.2, 0);
    m_painter->setPen(ToQColor(m_font.color));

    // One glyph run per stretch of glyphs that one face draws.
    double pos = 0;
    const TFontFace *runFace = nullptr;
    QList<quint32> indexes;
    QList<QPointF> positions;
    // A QGlyphRun has one font, so the collected glyphs go out whenever the face changes and once
    // more at the end. Glyphs that have no face are discarded here but still take up their room.
    auto flush = [&] {
        if (!indexes.isEmpty() && runFace) {
            QGlyphRun run;
            run.setRawFont(runFace->rawFontAt(px));
            run.setGlyphIndexes(indexes);
            run.setPositions(positions);
            m_painter->drawGlyphRun(QPointF(0, 0), run);
            // Bold is imitated by a second pass slightly to the right, 2 pixels at px = 80. pos
            // does not change, so the text takes the same room.
            if (face->simulatedBold())
                m_painter->drawGlyphRun(QPointF(std::max(1.0, px / 40), 0), run);
        }
        indexes.clear();
        positions.clear();
    };
    auto place = [&](const TFontFace *gface, quint32 index, QPointF at) {
        if (gface != runFace) {
            flush();
            runFace = gface;
        }
        indexes.append(index);
        positions.append(at);
    };
    // The advances given for a range of units, or nothing when none are given.
    auto given = [&](qsizetype from, qsizetype to) -> std::optional<double> {
        if (!advances || to > advances->size())
            return std::nullopt;
        double sum = 0;
        for (qsizetype k = from; k < to; ++k)
            sum += (*advances)[k];
        return sum;
    };
    if (NeedsShaping(text)) {
        // In visual order; a cluster takes the room its units were given, its
        // glyphs placed from its left edge.
        const QList<TShapedGlyph> glyphs = ShapeText(*face, text);
        for (qsizetype k = 0; k < glyphs.size();) {
            qsizetype end = k + 1;
            while (end < glyphs.size() && glyphs[end].cluster == glyphs[k].cluster)
                ++end;
            // x walks through the cluster by the natural advances, while pos moves on by the given
            // room: with a natural 7.4 and a given 8, the next cluster starts 8 further on.
            // yOffset points up, so its sign is turned.
            double x = pos, natural = 0;
            for (qsizetype j = k; j < end; ++j) {
                const TShapedGlyph &g = glyphs[j];
                if (g.face)
                    place(g.face, g.index, QPointF(x + g.xOffset * scale, -g.yOffset * scale));
                x += g.advance * scale;
                natural += g.advance * scale;
            }
            pos += given(glyphs[k].cluster, glyphs[k].clusterEnd).value_or(natural);
            k = end;
        }
    } else {
        for (qsizetype i = 0; i < text.size();) {
            int units = 1;
            const char32_t c = codePointAt(text, i, units);
            const TFontFace::Glyph &g = face->glyph((c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c);
            place(g.face, g.index, QPointF(pos, 0));
            // For a surrogate pair both entries are added up, which agrees with charAdvances,
            // where the first holds the whole advance and the second 0.
            pos += given(i, std::min(text.size(), i + units)).value_or(g.advance * scale);
            i += units;
        }
    }
    flush();
    // pos is now the full width of the text, given advances included. At px = 36 the lines are 2
    // thick, the underline starting 4 below the baseline and the strikeout 10 above. Drawn before
    // restore, they turn with the text.
    if (m_font.style & (fsUnderline | fsStrikeOut)) {
        const double thick = std::max(1.0, std::round(px / 18));
        if (m_font.style & fsUnderline)
            m_painter->fillRect(QRectF(0, std::round(px * 0.11), pos, thick), ToQColor(m_font.color));
        if (m_font.style & fsStrikeOut)
            m_painter->fillRect(QRectF(0, -std::round(px * 0.28), pos, thick), ToQColor(m_font.color));
    }
    m_painter->restore();
}

void TPainterCanvas::setClipPolygon(const QPolygon &points)
{
    QPainterPath path;
    // The same fill rule as in polygon, so that a clip and a filled shape with equal points agree
    // where the outline crosses itself. The path replaces an earlier clip.
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(QPolygonF(points));
    m_painter->setClipPath(path);
}

void TPainterCanvas::clearClip()
{
    m_painter->setClipping(false);
}

void TPainterCanvas::drawPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft)
{
    if (picture.isEmpty())
        return;
    // The fourth corner follows as topLeft + u + v. With corners (10, 20), (110, 20) and (10, 70),
    // u is (100, 0), v is (0, 50) and the unit point (1, 1) lands on (110, 70).
    const QPointF u = topRight - topLeft, v = bottomLeft - topLeft;
    // Maps the unit square onto the parallelogram.
    const QTransform t(u.x(), u.y(), v.x(), v.y(), topLeft.x(), topLeft.y());
    m_painter->save();
    // true combines the mapping with the painter's present transform, so a scale or an offset set
    // outside still counts.
    m_painter->setTransform(t, true);
    picture.draw(*m_painter, QRectF(0, 0, 1, 1));
    m_painter->restore();
}

void TPainterCanvas::drawImage(int x, int y, const QImage &image, int constantAlpha)
{
    m_painter->save();
    m_painter->setOpacity(std::clamp(constantAlpha, 0, 255) / 255.0);
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->drawImage(QPoint(x, y), image);
    m_painter->restore();
}

// ---------------------------------------------------------------------------

namespace
{

QString pointsText(const QPolygon &points)
{
    QStringList parts;
    for (const QPoint &p : points)
        parts << QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
    return parts.join(QLatin1Char(','));
}

QString rectText(const QRect &r)
{
    // Right and bottom are left + width and top + height, one more than QRect's right() and
    // bottom(): QRect(10, 20, 5, 6) gives "10 20 15 26".
    return QStringLiteral("%1 %2 %3 %4").arg(r.left()).arg(r.top()).arg(r.left() + r.width()).arg(r.top() + r.height());
}

QString recordedColor(TColor c)
{
    return c == clNone ? QStringLiteral("none") : ColorText(c);
}

QString pointText(QPointF p)
{
    return QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
}

} // namespace

void TRecordingCanvas::penChanged()
{
    // State goes into the list as its own line and the shape lines do not repeat it, so the pen,
    // brush or font of a shape is found by looking back.
    calls << QStringLiteral("pen %1 %2 %3")
                 .arg(recordedColor(m_pen.color))
                 .arg(m_pen.width)
                 .arg(m_pen.style == TPenStyle::Solid ? u"solid" : u"clear");
}

void TRecordingCanvas::brushChanged()
{
    calls << QStringLiteral("brush %1 %2")
                 .arg(recordedColor(m_brush.color))
                 .arg(m_brush.style == TBrushStyle::Solid ? u"solid" : u"clear");
}

void TRecordingCanvas::fontChanged()
{
    QString st;
    if (m_font.style & fsBold)
        st += QLatin1Char('B');
    if (m_font.style & fsItalic)
        st += QLatin1Char('I');
    if (m_font.style & fsUnderline)
        st += QLatin1Char('U');
    if (m_font.style & fsStrikeOut)
        st += QLatin1Char('S');
    calls << QStringLiteral("font %1 %2 [%3] %4 %5")
                 .arg(m_font.name)
                 .arg(m_font.size)
                 .arg(st, ColorText(m_font.color))
                 .arg(m_font.orientation);
}

void TRecordingCanvas::line(int x1, int y1, int x2, int y2)
{
    calls << QStringLiteral("line %1 %2 %3 %4").arg(x1).arg(y1).arg(x2).arg(y2);
}

void TRecordingCanvas::polyline(const QPolygon &points)
{
    calls << QStringLiteral("polyline ") + pointsText(points);
}

void TRecordingCanvas::polygon(const QPolygon &points)
{
    calls << QStringLiteral("polygon ") + pointsText(points);
}

void TRecordingCanvas::rectangle(const QRect &r)
{
    calls << QStringLiteral("rectangle ") + rectText(r);
}

void TRecordingCanvas::fillRect(const QRect &r, TColor color)
{
    calls << QStringLiteral("fill ") + rectText(r) + QLatin1Char(' ') + ColorText(color);
}

void TRecordingCanvas::ellipse(const QRect &r)
{
    calls << QStringLiteral("ellipse ") + rectText(r);
}

void TRecordingCanvas::arc(const QRect &r, QPoint start, QPoint end)
{
    calls << QStringLiteral("arc %1 from %2 %3 to %4 %5")
                 .arg(rectText(r))
                 .arg(start.x())
                 .arg(start.y())
                 .arg(end.x())
                 .arg(end.y());
}

void TRecordingCanvas::textOut(int x, int y, const QString &text, const QList<int> *advances)
{
    // text is filled in last, so a "%1" inside it stays as it is and is not taken for a place
    // marker.
    QString line = QStringLiteral("text %1 %2 \"%3\"").arg(x).arg(y).arg(text);
    // An empty list still adds the word, which tells it from no list at all.
    if (advances) {
        QStringList a;
        for (int v : *advances)
            a << QString::number(v);
        line += QStringLiteral(" advances ") + a.join(QLatin1Char(','));
    }
    calls << line;
}

void TRecordingCanvas::setClipPolygon(const QPolygon &points)
{
    calls << QStringLiteral("clip ") + pointsText(points);
}

void TRecordingCanvas::clearClip()
{
    calls << QStringLiteral("noclip");
}

void TRecordingCanvas::drawPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft)
{
    calls << QStringLiteral("picture %1x%2 %3, %4, %5")
                 .arg(picture.size().width())
                 .arg(picture.size().height())
                 .arg(pointText(topLeft), pointText(topRight), pointText(bottomLeft));
}

void TRecordingCanvas::drawImage(int x, int y, const QImage &image, int constantAlpha)
{
    // Notes the size but not the pixels, and the alpha as it was passed, before any clamping.
    calls << QStringLiteral("image %1 %2 %3x%4 alpha %5")
                 .arg(x)
                 .arg(y)
                 .arg(image.width())
                 .arg(image.height())
                 .arg(constantAlpha);
}

} // namespace zolt
