#pragma once

#include "output/FontMetrics.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace zolt
{

class TPicture;

// Colours: red in the low byte, then green, then blue.
using TColor = quint32;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
inline QColor ToQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
inline TColor FromRgb(int r, int g, int b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }
// Six upper-case hex digits, red first.
QString ColorText(TColor c);

enum class TPenStyle { Solid, Clear };
enum class TBrushStyle { Solid, Clear };

struct TCanvasPen {
    TColor color = clBlack;
    int width = 1;
    TPenStyle style = TPenStyle::Solid;
};

struct TCanvasBrush {
    TColor color = clWhite;
    TBrushStyle style = TBrushStyle::Solid;
};

struct TCanvasFont {
    QString name = QStringLiteral("Arial");
    int size = 10;          // points
    TFontStyles style = 0;
    TColor color = clBlack;
    int orientation = 0;    // tenths of a degree, counter-clockwise
};

// The drawing device of the outputs: screen, printer, picture files. Coordinates
// are device pixels, y down. Lines leave out their end point, rectangles and
// ellipses cover x1 .. x2 - 1 and y1 .. y2 - 1, text stands on its baseline.
// Text is measured with the one measurer (FontMetrics.h) at the canvas's DPI.
class TCanvas
{
public:
    virtual ~TCanvas() = default;

    void setPen(const TCanvasPen &pen) { m_pen = pen; penChanged(); }
    void setPen(TColor color, int width = 1, TPenStyle style = TPenStyle::Solid) { setPen({color, width, style}); }
    const TCanvasPen &pen() const { return m_pen; }
    void setBrush(const TCanvasBrush &brush) { m_brush = brush; brushChanged(); }
    void setBrush(TColor color, TBrushStyle style = TBrushStyle::Solid) { setBrush({color, style}); }
    const TCanvasBrush &brush() const { return m_brush; }
    void setFont(const TCanvasFont &font) { m_font = font; fontChanged(); }
    const TCanvasFont &font() const { return m_font; }

    virtual double dpiX() const = 0;
    virtual double dpiY() const = 0;

    void moveTo(int x, int y) { m_penPos = QPoint(x, y); }
    void lineTo(int x, int y) { line(m_penPos.x(), m_penPos.y(), x, y); m_penPos = QPoint(x, y); }
    QPoint penPos() const { return m_penPos; }

    virtual void line(int x1, int y1, int x2, int y2) = 0;
    virtual void polyline(const QPolygon &points) = 0;
    virtual void polygon(const QPolygon &points) = 0;
    virtual void rectangle(const QRect &r) = 0;
    virtual void fillRect(const QRect &r, TColor color) = 0;
    virtual void ellipse(const QRect &r) = 0;
    // Counter-clockwise arc of the ellipse in r, from the ray towards start to the
    // ray towards end; equal rays give the whole ellipse.
    virtual void arc(const QRect &r, QPoint start, QPoint end) = 0;

    // The text on its baseline at (x, y) in the current font, turned by the font's
    // orientation. advances: one per UTF-16 unit (the second of a pair counts 0);
    // without them the font's own advances.
    virtual void textOut(int x, int y, const QString &text, const QList<int> *advances = nullptr) = 0;
    // Advances in pixels, one per UTF-16 unit, summing to textExtent's width.
    QList<int> charAdvances(const QString &text) const;
    // Width and height (ascent + descent) in pixels.
    QSize textExtent(const QString &text) const;
    // The exact width in pixels, before rounding.
    double textWidthF(const QString &text) const;
    // Font size in pixels: the em at the vertical DPI.
    double fontPixelSize() const { return m_font.size * dpiY() / 72.0; }
    const TFontFace *fontFace() const;

    // Clips all drawing to a polygon (winding rule) until clearClip.
    virtual void setClipPolygon(const QPolygon &points) = 0;
    virtual void clearClip() = 0;
    // The picture mapped onto the parallelogram whose top-left, top-right and
    // bottom-left corners are given; transparent parts leave the canvas as it is.
    virtual void drawPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft) = 0;
    // A 32-bit image with alpha blended onto the canvas, with an extra overall
    // opacity (0 .. 255).
    virtual void drawImage(int x, int y, const QImage &image, int constantAlpha = 255) = 0;

protected:
    virtual void penChanged() {}
    virtual void brushChanged() {}
    virtual void fontChanged() {}

    TCanvasPen m_pen;
    TCanvasBrush m_brush;
    TCanvasFont m_font;
    QPoint m_penPos;
};

// Draws on a QPainter that the caller owns (a QImage, a widget, a printer).
class TPainterCanvas : public TCanvas
{
public:
    // dpi 0: the painter's device's logical DPI.
    explicit TPainterCanvas(QPainter *painter, double dpiX = 0, double dpiY = 0);

    double dpiX() const override { return m_dpiX; }
    double dpiY() const override { return m_dpiY; }
    QPainter *painter() const { return m_painter; }

    void line(int x1, int y1, int x2, int y2) override;
    void polyline(const QPolygon &points) override;
    void polygon(const QPolygon &points) override;
    void rectangle(const QRect &r) override;
    void fillRect(const QRect &r, TColor color) override;
    void ellipse(const QRect &r) override;
    void arc(const QRect &r, QPoint start, QPoint end) override;
    void textOut(int x, int y, const QString &text, const QList<int> *advances = nullptr) override;
    void setClipPolygon(const QPolygon &points) override;
    void clearClip() override;
    void drawPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft) override;
    void drawImage(int x, int y, const QImage &image, int constantAlpha = 255) override;

private:
    void applyPen(bool stroke);
    void applyBrush();
    QPainter *m_painter;
    double m_dpiX, m_dpiY;
};

// Records every call as a line of text, for tests. Measures like any canvas.
class TRecordingCanvas : public TCanvas
{
public:
    explicit TRecordingCanvas(double dpiX = 96, double dpiY = 96) : m_dpiX(dpiX), m_dpiY(dpiY) {}
    double dpiX() const override { return m_dpiX; }
    double dpiY() const override { return m_dpiY; }

    QStringList calls;

    void line(int x1, int y1, int x2, int y2) override;
    void polyline(const QPolygon &points) override;
    void polygon(const QPolygon &points) override;
    void rectangle(const QRect &r) override;
    void fillRect(const QRect &r, TColor color) override;
    void ellipse(const QRect &r) override;
    void arc(const QRect &r, QPoint start, QPoint end) override;
    void textOut(int x, int y, const QString &text, const QList<int> *advances = nullptr) override;
    void setClipPolygon(const QPolygon &points) override;
    void clearClip() override;
    void drawPicture(const TPicture &picture, QPointF topLeft, QPointF topRight, QPointF bottomLeft) override;
    void drawImage(int x, int y, const QImage &image, int constantAlpha = 255) override;

protected:
    void penChanged() override;
    void brushChanged() override;
    void fontChanged() override;

private:
    double m_dpiX, m_dpiY;
};

} // namespace zolt
