#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

namespace zolt
{

// Limits every raster the outputs make or read: pixels in all and per side.
constexpr qint64 kMaxRasterPixels = 8000000;
constexpr int kMaxRasterSide = 5000;

// Brings a raster size within the limits, keeping its aspect (first the pixel
// count, then the width, then the height); sides stay at least 1.
QSize CapRasterSize(qint64 width, qint64 height);

// A picture of a box: a bitmap (opaque pixels), a vector drawing (SVG, which
// stands for the metafiles) or another raster (PNG, JPEG and the like, which may
// carry alpha).
class TPicture
{
public:
    enum class Kind { Empty, Bitmap, Vector, Raster };

    TPicture();
    ~TPicture();
    TPicture(const TPicture &);
    TPicture &operator=(const TPicture &);

    static TPicture fromImage(const QImage &image, Kind kind = Kind::Bitmap);
    // SVG by its content, the rest by what QImageReader recognises; a BMP is a
    // bitmap. Rasters above the limits and unreadable data give an empty picture
    // and a message.
    static TPicture fromData(const QByteArray &data, QString *error = nullptr);
    static TPicture fromFile(const QString &path, QString *error = nullptr);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    // Pixels; a vector drawing its default size (1 x 1 when it tells none).
    QSize size() const;
    // Vector drawings and rasters with an alpha channel.
    bool isTransparent() const;
    const QImage &image() const { return m_image; }
    const QByteArray &svgData() const { return m_svg; }

    // Stretches the picture over target. Errors while drawing leave what was drawn.
    void draw(QPainter &painter, const QRectF &target) const;
    // The picture stretched onto a raster of the given size filled with background
    // (a colour as 0xAARRGGBB), in ARGB32.
    QImage rasterize(QSize size, quint32 argbBackground) const;

private:
    Kind m_kind = Kind::Empty;
    QImage m_image;
    QByteArray m_svg;
    mutable std::shared_ptr<QSvgRenderer> m_renderer;
};

} // namespace zolt
