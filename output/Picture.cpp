/*
 * Loads, measures and paints one picture, held either as a QImage or as SVG bytes with their
 * renderer. fromFile passes a file's bytes to fromData, which picks the SVG or the raster path by
 * content; both report failure as an empty picture and an optional message. The kind set on
 * loading steers size, isTransparent and draw, and rasterize is draw onto a freshly filled image.
 * CapRasterSize stands apart from the class and works on plain numbers.
 */
#include "output/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace zolt
{

namespace
{

constexpr qint64 kMaxPictureFile = 64 * 1024 * 1024;

bool looksLikeSvg(const QByteArray &data)
{
    // After an XML declaration, comments or a doctype may come before "<svg", so it is sought
    // anywhere in the first 1024 bytes; without a declaration the data must begin with it.
    const QByteArray head = data.left(1024).trimmed().toLower();
    return head.startsWith("<?xml") ? head.contains("<svg") : head.startsWith("<svg");
}

} // namespace

QSize CapRasterSize(qint64 width, qint64 height)
{
    // Doubles keep the product of two huge sides from overflowing. For 10000 x 2000 the factor is
    // about 0.632, giving 6325 x 1265; the width cap then brings that to 5000 x 1000.
    double w = double(std::max<qint64>(width, 1));
    double h = double(std::max<qint64>(height, 1));
    if (w * h > double(kMaxRasterPixels)) {
        const double f = std::sqrt(double(kMaxRasterPixels) / (w * h));
        w = std::nearbyint(w * f);
        h = std::nearbyint(h * f);
    }
    if (w > kMaxRasterSide) {
        h = std::nearbyint(h * kMaxRasterSide / w);
        w = kMaxRasterSide;
    }
    if (h > kMaxRasterSide) {
        w = std::nearbyint(w * kMaxRasterSide / h);
        h = kMaxRasterSide;
    }
    return QSize(std::max(1, int(w)), std::max(1, int(h)));
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;
TPicture::TPicture(const TPicture &) = default;
TPicture &TPicture::operator=(const TPicture &) = default;

TPicture TPicture::fromImage(const QImage &image, Kind kind)
{
    TPicture p;
    if (image.isNull())
        return p;
    // An image brings no SVG data, so Vector would leave draw without a source and Empty would
    // hide the image; both become Bitmap.
    p.m_kind = kind == Kind::Vector || kind == Kind::Empty ? Kind::Bitmap : kind;
    p.m_image = image;
    return p;
}

TPicture TPicture::fromData(const QByteArray &data, QString *error)
{
    TPicture p;
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        return TPicture();
    };
    if (data.size() > kMaxPictureFile)
        return fail(QStringLiteral("picture file too large"));
    if (looksLikeSvg(data)) {
        auto r = std::make_shared<QSvgRenderer>(data);
        if (!r->isValid())
            return fail(QStringLiteral("unreadable SVG picture"));
        p.m_kind = Kind::Vector;
        p.m_svg = data;
        p.m_renderer = r;
        return p;
    }
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    const QByteArray format = reader.format();
    const QSize sz = reader.size();
    // The size comes from the header, so an oversized picture is refused before read() allocates
    // its pixels.
    if (sz.isValid() && (sz.width() > kMaxRasterSide || sz.height() > kMaxRasterSide ||
                         qint64(sz.width()) * sz.height() > kMaxRasterPixels))
        return fail(QStringLiteral("picture of %1 x %2 pixels is too large").arg(sz.width()).arg(sz.height()));
    QImage img = reader.read();
    if (img.isNull())
        return fail(QStringLiteral("unreadable picture: %1").arg(reader.errorString()));
    if (img.width() > kMaxRasterSide || img.height() > kMaxRasterSide)
        return fail(QStringLiteral("picture of %1 x %2 pixels is too large").arg(img.width()).arg(img.height()));
    p.m_kind = format == "bmp" ? Kind::Bitmap : Kind::Raster;
    p.m_image = img;
    return p;
}

TPicture TPicture::fromFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return {};
    }
    // Checked before readAll, so that a huge file is not pulled into memory only to be refused by
    // fromData.
    if (f.size() > kMaxPictureFile) {
        if (error)
            *error = QStringLiteral("picture file too large: %1").arg(path);
        return {};
    }
    return fromData(f.readAll(), error);
}

QSize TPicture::size() const
{
    switch (m_kind) {
    case Kind::Empty:
        return QSize(1, 1);
    case Kind::Vector: {
        const QSize s = m_renderer ? m_renderer->defaultSize() : QSize();
        // Neither side is ever 0 here, so a caller can divide by them.
        return s.isValid() && !s.isEmpty() ? s : QSize(1, 1);
    }
    default:
        return m_image.size();
    }
}

bool TPicture::isTransparent() const
{
    // A Bitmap counts as opaque even if its QImage has an alpha channel.
    return m_kind == Kind::Vector || (m_kind == Kind::Raster && m_image.hasAlphaChannel());
}

void TPicture::draw(QPainter &painter, const QRectF &target) const
{
    switch (m_kind) {
    case Kind::Empty:
        return;
    case Kind::Vector:
        if (!m_renderer)
            m_renderer = std::make_shared<QSvgRenderer>(m_svg);
        m_renderer->render(&painter, target);
        return;
    default:
        // The smoothing hint must not stay set on the caller's painter.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
        painter.restore();
        return;
    }
}

QImage TPicture::rasterize(QSize size, quint32 argbBackground) const
{
    // A QImage with a zero side is null and cannot be painted on, hence at least 1 x 1.
    QImage out(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    out.fill(argbBackground);
    QPainter p(&out);
    draw(p, QRectF(0, 0, out.width(), out.height()));
    p.end();
    return out;
}

} // namespace zolt
