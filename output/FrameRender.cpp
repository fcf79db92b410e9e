/*
 * Draws a frame, that is its filling, border and picture, onto a canvas, as a black mask, and into
 * PDF, RTF, SVG and HTML, and loads the pictures that frames show. The installed loader wraps a
 * loaded picture in the type that FramePicture looks for, and the picture-drawing renderers get it
 * from there. Geometry comes in millimetres or layout units and is scaled at the start of each
 * drawing; rotation turns around the frame's first corner. Recoloured pictures and silhouettes for
 * the canvas are kept in the frame's own render cache, so drawing can change the frame object.
 */
#include "output/FrameRender.h"

#include "output/PictureCache.h"
#include "output/PrintPDF.h"
#include "output/ShadowFuncs.h"
#include "templates/LayoutText.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace zolt
{

namespace
{

constexpr double kDeg = M_PI / 180.0;
constexpr qint64 kMaxPictureFileSize = 64 * 1024 * 1024;

int R(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

// The sign survives, so -450 becomes -90; a non-finite angle counts as unrotated.
double reduceAngle(double a)
{
    return std::isfinite(a) ? std::fmod(a, 360.0) : 0.0;
}

void write(QIODevice &out, const QString &text)
{
    WriteAnsiText(out, text);
}

QString hashColor(TColor c)
{
    return QLatin1Char('#') + ColorToHex(c);
}

// Qt paints fastest on premultiplied pixels.
QImage rasterPremultiplied(const TPicture &pic, QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    QPainter p(&img);
    pic.draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

// The drawings a frame composed for its last few sizes and colours: the recoloured
// picture and the silhouette. Repainting a page then only blends them.
class TComposedCache : public TFrameRenderCache
{
public:
    // Whatever changes the composed pixels has to be part of the key, except the picture itself:
    // entries hold good as long as the frame keeps its picture.
    struct Key {
        int kind; // 0 picture, 1 silhouette
        QSize size;
        TColor fill, line;
        bool colorize;
        bool operator==(const Key &) const = default;
    };
    // The pointer is good until the next add(), which may move or drop entries.
    const QImage *find(const Key &key) const
    {
        for (const auto &e : entries)
            if (e.first == key)
                return &e.second;
        return nullptr;
    }
    // Drops the entry added first when full; a hit in find() does not renew an entry. The
    // reference lasts until the next add().
    const QImage &add(const Key &key, QImage image)
    {
        if (entries.size() >= kEntries)
            entries.erase(entries.begin());
        entries.emplace_back(key, std::move(image));
        return entries.back().second;
    }

private:
    static constexpr size_t kEntries = 4;
    std::vector<std::pair<Key, QImage>> entries;
};

// A cached drawing of the frame, made by compose when missing.
template <typename F> QImage cachedDrawing(TRenderFrame &f, const TComposedCache::Key &key, F compose)
{
    // A missing cache or one of another type is replaced. The image is returned by value, which
    // shares the pixels and keeps them alive even after the entry is dropped.
    auto *cache = dynamic_cast<TComposedCache *>(f.rendercache.get());
    if (!cache) {
        f.rendercache = std::make_unique<TComposedCache>();
        cache = static_cast<TComposedCache *>(f.rendercache.get());
    }
    if (const QImage *hit = cache->find(key))
        return *hit;
    return cache->add(key, compose());
}

// A picture rasterised at a size, recoloured when the frame says so; transparent
// where the picture does not paint. Sizes above the limit of composed bitmaps are
// scaled down; the canvas stretches the result back.
QImage composePicture(const TPicture &pic, QSize size, const TRenderFrame &f)
{
    // At least one pixel each way, since an image of size zero would be null and could not be
    // painted on.
    QSize s = size.expandedTo(QSize(1, 1));
    if (qint64(s.width()) * s.height() > kMaxComposedPixels)
        s = CapRasterSize(s.width(), s.height());
    QImage img = rasterPremultiplied(pic, s).convertToFormat(QImage::Format_ARGB32);
    if (f.colorize)
        ApplyColorMatrix(img, f.fillcolor, clWhite, f.linecolor);
    return img;
}

// In the order of the outline: p0 is the origin, p1 lies along the height from it, p3 along the
// width, and p2 opposite.
struct Corners {
    QPoint p0, p1, p2, p3;
};

// Turns the box counterclockwise around (X, Y), with y growing downwards. With X = Y = 0, W = 100,
// H = 50 and 90 degrees, p3 is (0, -100), p1 is (50, 0) and p2 is (50, -100).
Corners corners(double X, double Y, double W, double H, double a)
{
    const double ca = std::cos(a * kDeg), sa = std::sin(a * kDeg);
    Corners c;
    c.p0 = QPoint(R(X), R(Y));
    c.p1 = QPoint(R(X + H * sa), R(Y + H * ca));
    c.p3 = QPoint(R(X + W * ca), R(Y - W * sa));
    c.p2 = QPoint(R(X + H * sa + W * ca), R(Y + H * ca - W * sa));
    return c;
}

// The line width is in tenths of a millimetre. An edge's thickness is measured across it, so
// unrotated edges along the height take the horizontal scale and those along the width the
// vertical one. With linewidth 5, zoom 1, hd 8 and vd 4 that is 4 and 2 pixels; at 90 degrees the
// two swap. At least one pixel remains, so that a thin line stays visible.
void edgeWidths(const TRenderFrame &f, double a, double hd, double vd, double zoom, int &alongHeight, int &alongWidth)
{
    const double lw = f.linewidth / 10.0;
    const double ca = std::fabs(std::cos(a * kDeg)), sa = std::fabs(std::sin(a * kDeg));
    alongHeight = std::max(1, R(zoom * lw * (ca * hd + sa * vd)));
    alongWidth = std::max(1, R(zoom * lw * (sa * hd + ca * vd)));
}

// wh is for the two edges along the height, ww for the two along the width. The canvas is left
// with a clear brush and the last pen.
void drawEdges(TCanvas &canvas, const Corners &c, TColor color, int wh, int ww)
{
    canvas.setBrush(canvas.brush().color, TBrushStyle::Clear);
    canvas.setPen(color, wh);
    canvas.line(c.p0.x(), c.p0.y(), c.p1.x(), c.p1.y());
    canvas.line(c.p3.x(), c.p3.y(), c.p2.x(), c.p2.y());
    canvas.setPen(color, ww);
    canvas.line(c.p0.x(), c.p0.y(), c.p3.x(), c.p3.y());
    canvas.line(c.p1.x(), c.p1.y(), c.p2.x(), c.p2.y());
}

bool finiteAll(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Fitting of a picture with its proportions in whole millimetres (PDF and SVG).
void fitWholeMM(const TPicture &pic, double &x, double &y, double &dx, double &dy)
{
    const double w = pic.size().width(), h = pic.size().height();
    if (w <= 0 || h <= 0 || dx <= 0 || dy <= 0)
        return;
    // The box is wider than the picture, so the width shrinks and x moves to centre it; otherwise
    // the same happens to the height. A 200 x 100 picture in an 80 x 80 box at y = 20 gets dy =
    // 100 * 80 / 200 = 40 and y = 20 + 40 - 20 = 40. The shrunken side can round to 0, which
    // callers test before drawing.
    if (dx / dy > w / h) {
        x = R(x + dx / 2 - w * (dy / h) / 2);
        dx = R(w * dy / h);
    } else {
        y = R(y + dy / 2 - h * (dx / w) / 2);
        dy = R(h * dx / w);
    }
}

// Without raiseErrors a failed decoding shows only as an empty picture.
TPicture decodeOrThrow(const QByteArray &data, bool raiseErrors, const char *what)
{
    QString error;
    TPicture pic = TPicture::fromData(data, &error);
    if (pic.isEmpty() && raiseErrors)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(QLatin1String(what), error).toStdString());
    return pic;
}

TPicture loadDataUri(const QString &source, bool raiseErrors)
{
    // Skips "data:", which LoadPictureSource has checked. A media type other than the two below
    // gives an empty picture without an error.
    const QString rest = source.mid(5);
    static const QString png = QStringLiteral("image/png;base64,");
    static const QString emf = QStringLiteral("image/x-emf;base64,");
    if (rest.startsWith(png)) {
        const QByteArray data = QByteArray::fromBase64(rest.mid(png.size()).toLatin1());
        // The signature is checked first, so that data of another format labelled as PNG does not
        // reach the decoder.
        if (!data.startsWith("\x89PNG")) {
            if (raiseErrors)
                throw std::runtime_error("the embedded picture is no PNG picture");
            return {};
        }
        return decodeOrThrow(data, raiseErrors, "damaged embedded PNG picture");
    }
    if (rest.startsWith(emf)) {
        TPicture pic = MetafileToPicture(QByteArray::fromBase64(rest.mid(emf.size()).toLatin1()));
        if (pic.isEmpty() && raiseErrors)
            throw std::runtime_error("damaged embedded metafile");
        return pic;
    }
    return {};
}

TPicture loadFile(const QString &source, bool raiseErrors)
{
    const QFileInfo info(source);
    // A missing or too large file gives an empty picture and no error, even with raiseErrors.
    if (!info.isFile() || info.size() > kMaxPictureFileSize)
        return {};
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Asks for one byte more than allowed, so that a file that has grown since the size check is
    // noticed without reading all of it.
    const QByteArray data = f.read(kMaxPictureFileSize + 1);
    if (data.size() > kMaxPictureFileSize)
        return {};
    // The suffix picks the decoder, and raiseErrors matters only for JPEG: the other branches
    // report failure as an empty picture.
    const QString ext = info.suffix().toUpper();
    TPicture pic;
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG")) {
        // Kept as a bitmap, as BMP files are: RTF then embeds it too.
        pic = decodeOrThrow(data, raiseErrors, "damaged JPEG picture");
        // RGB32 has no alpha channel, and the Bitmap kind is what RenderFrameRTF tests for.
        if (!pic.isEmpty())
            pic = TPicture::fromImage(pic.image().convertToFormat(QImage::Format_RGB32), TPicture::Kind::Bitmap);
    }
    else if (ext == QLatin1String("WMF") || ext == QLatin1String("EMF"))
        pic = MetafileToPicture(data);
    else
        pic = TPicture::fromData(data);
    AddPictureToCache(source, pic);
    return pic;
}

// Millimetres to twips, 1440 to the inch: 10 mm gives 566.9, rounded to 567.
QString fmtRTF(double mm)
{
    return QString::number(R(mm * 1440 / 25.4));
}

} // namespace

// A null, foreign or empty picture all come out as nullptr, so callers need a single test. The
// pointer refers into the frame's picture object and must not outlive it.
const TPicture *FramePicture(const TRenderFrame &frame)
{
    const auto *p = dynamic_cast<const TOutputFramePicture *>(frame.PicMeta());
    return p && !p->picture.isEmpty() ? &p->picture : nullptr;
}

TPicture LoadPictureSource(const QString &source, bool raiseErrors)
{
    if (source.isEmpty())
        return {};
    // Cached pictures and known failures are looked up before loading, so a bad source is not read
    // again at each repaint.
    if (IsPictureCached(source))
        return GetCachedPicture(source);
    if (const std::optional<QString> reason = FailedPictureReason(source)) {
        // An empty reason stands for a load that gave nothing without throwing; it stays silent
        // even when errors are asked for.
        if (raiseErrors && !reason->isEmpty())
            throw std::runtime_error(reason->toStdString());
        return {};
    }
    TPicture pic;
    try {
        pic = source.startsWith(QLatin1String("data:")) ? loadDataUri(source, raiseErrors)
                                                         : loadFile(source, raiseErrors);
    } catch (const std::runtime_error &e) {
        // Remembered before rethrowing, so that later calls can report the same text without
        // decoding again.
        RememberFailedPicture(source, QString::fromUtf8(e.what()));
        throw;
    }
    if (pic.isEmpty())
        RememberFailedPicture(source, QString());
    return pic;
}

void InstallFramePictureLoader()
{
    SetFramePictureLoader([](const QString &source) -> std::unique_ptr<TFramePicture> {
        // Errors are raised here, so a damaged picture reaches the caller of the loader as an
        // exception, while one that merely gives nothing becomes nullptr.
        TPicture pic = LoadPictureSource(source, true);
        if (pic.isEmpty())
            return nullptr;
        return std::make_unique<TOutputFramePicture>(std::move(pic));
    });
}

// Paints in the order filling, edges, picture, selection marker, so the picture lies over the
// inner half of the border. Positions are scaled by hd and vd alone; zoom enters the pen widths
// and the marker.
void RenderFrame(TRenderFrame &f, TCanvas &canvas, double x, double y, double dx, double dy, double angledeg,
                 double hd, double vd, double zoom, double offx, double offy, bool showselection,
                 const QString &caption, TCaptionOrientation co)
{
    if (!finiteAll({x, y, dx, dy, hd, vd, zoom, offx, offy}))
        return;
    const double a = reduceAngle(angledeg);
    // Not constant, because fitting the picture below changes them. The corners are taken before
    // that, so filling and edges cover the full box while the selection marker follows the fitted
    // one.
    double X = x * hd + offx, Y = y * vd + offy, W = dx * hd, H = dy * vd;
    const Corners c = corners(X, Y, W, H, a);
    if (f.fill) {
        // A gradient is painted even when there is a picture, which then goes on top. The solid
        // filling is left out for picture frames, so their transparent parts show what lies
        // beneath.
        if (f.gradient) {
            DrawLinearGradient(canvas, f.fillcolor, X, Y, W, H, a, f.gradientangle, f.gradientcolor);
        } else if (!f.picture) {
            canvas.setPen(f.fillcolor, 1, TPenStyle::Clear);
            canvas.setBrush(f.fillcolor, TBrushStyle::Solid);
            canvas.polygon(QPolygon({c.p0, c.p1, c.p2, c.p3}));
        }
        canvas.setBrush(canvas.brush().color, TBrushStyle::Clear);
    }
    if (f.line) {
        int wh = 1, ww = 1;
        edgeWidths(f, a, hd, vd, zoom, wh, ww);
        drawEdges(canvas, c, f.linecolor, wh, ww);
    }
    const TPicture *pic = FramePicture(f);
    // The picture counts as a kind of filling: without fill it is not drawn. Boxes of half a pixel
    // or less are skipped, which also keeps H from being zero in the division below.
    if (f.fill && f.picture && pic && W > 0.5 && H > 0.5) {
        const double ca = std::cos(a * kDeg), sa = std::sin(a * kDeg);
        if (f.KeepAspectRatio) {
            const double w = pic->size().width(), h = pic->size().height();
            // m is the margin on both sides of the fitted picture, and the origin moves by it
            // along the rotated width or height axis. A 50 x 50 picture in a 200 x 100 box gives m
            // = 100 - 50 = 50, so at angle 0 X grows by 50 and W becomes 100.
            if (W / H > w / h) {
                const double m = W / 2 - (H / h * w) / 2;
                X = R(X + ca * m);
                Y = R(Y - sa * m);
                W = R(W - 2 * m);
            } else {
                const double m = H / 2 - (W / w * h) / 2;
                X = R(X + sa * m);
                Y = R(Y + ca * m);
                H = R(H - 2 * m);
            }
        }
        // Serves just as a test for an empty area; the drawing itself goes by the three corners
        // below.
        const QRect target(QPoint(R(X), R(Y)), QPoint(R(X + W + 1) - 1, R(Y + H + 1) - 1));
        if (!target.isEmpty() && W >= 1 && H >= 1) {
            // Three corners fix the rotated box, and the fourth follows from them.
            const QPointF tl(R(X), R(Y)), tr(R(X + W * ca), R(Y - W * sa)), bl(R(X + H * sa), R(Y + H * ca));
            if (f.colorize) {
                // The unrotated size, so that moving or turning the frame still finds the cached
                // image. composePicture may make a smaller image for a large size, but the key
                // keeps the size asked for.
                const QSize size(R(W), R(H));
                const QImage img = cachedDrawing(f, {0, size, f.fillcolor, f.linecolor, true}, [&] {
                    return composePicture(*pic, size, f).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                });
                canvas.drawPicture(TPicture::fromImage(img, TPicture::Kind::Raster), tl, tr, bl);
            } else {
                canvas.drawPicture(*pic, tl, tr, bl);
            }
        }
    }
    if (f.selected && showselection)
        DrawSelectionMarker(canvas, caption, co, X / hd, Y / vd, W / hd, H / vd, hd, vd, a, zoom);
}

// Paints in black the area the frame covers. Unlike in RenderFrame, positions and sizes are
// multiplied by zoom as well, and there is no offset.
void RenderFrameMask(TRenderFrame &f, TCanvas &canvas, double x, double y, double dx, double dy,
                     double angledeg, double hd, double vd, double zoom)
{
    if (!f.line && !f.fill)
        return;
    if (!finiteAll({x, y, dx, dy, hd, vd, zoom}))
        return;
    const double a = reduceAngle(angledeg);
    const double X = x * hd * zoom, Y = y * vd * zoom, W = dx * hd * zoom, H = dy * vd * zoom;
    const Corners c = corners(X, Y, W, H, a);
    const TPicture *pic = FramePicture(f);
    if (f.line && !f.fill) {
        int wh = 1, ww = 1;
        edgeWidths(f, a, hd, vd, zoom, wh, ww);
        drawEdges(canvas, c, clBlack, wh, ww);
    } else if (f.fill && f.picture && pic && pic->isTransparent()) {
        if (W < 1 || H < 1)
            return;
        // Capped before it goes into the key, so that large sizes capped to the same one share a
        // silhouette.
        const QSize size = CapRasterSize(R(W), R(H));
        // The colours in the key are zero because a silhouette does not depend on them, so
        // recolouring the frame still finds it.
        const QImage img = cachedDrawing(f, {1, size, 0, 0, false}, [&] {
            QImage black = rasterPremultiplied(*pic, size);
            // Black wherever the picture paints, whatever its colours.
            for (int yy = 0; yy < black.height(); ++yy) {
                QRgb *line = reinterpret_cast<QRgb *>(black.scanLine(yy));
                // Clears the colour and keeps the alpha, so half-transparent pixels become
                // half-transparent black. The result is still valid premultiplied data, since no
                // colour exceeds its alpha.
                for (int xx = 0; xx < black.width(); ++xx)
                    line[xx] &= 0xFF000000u;
            }
            return black;
        });
        const double ca = std::cos(a * kDeg), sa = std::sin(a * kDeg);
        canvas.drawPicture(TPicture::fromImage(img, TPicture::Kind::Raster), QPointF(R(X), R(Y)),
                           QPointF(R(X + W * ca), R(Y - W * sa)), QPointF(R(X + H * sa), R(Y + H * ca)));
    } else {
        // Solid and gradient fillings cover the whole box, and so does a picture frame whose
        // picture is opaque or missing.
        canvas.setPen(clBlack, 1);
        canvas.setBrush(clBlack, TBrushStyle::Solid);
        canvas.polygon(QPolygon({c.p0, c.p1, c.p2, c.p3}));
    }
}

void RenderFramePDF(const TRenderFrame &f, TPrintPDF &pdf, double x, double y, double dx, double dy, double dpmm)
{
    if (!f.line && !f.fill)
        return;
    if (!finiteAll({x, y, dx, dy, dpmm}))
        return;
    const double lw = dpmm * f.linewidth / 10.0;
    const TColor border = f.line ? f.linecolor : clNone;
    // Captures x, y, dx and dy by reference: after fitWholeMM has changed them, the border is
    // drawn around the fitted picture and not around the original box.
    auto rect = [&](TColor line, TColor fill) {
        pdf.DrawRectangle(float(x * dpmm), float(y * dpmm), float((x + dx) * dpmm), float((y + dy) * dpmm), line, fill);
    };
    if (f.line && !f.fill) {
        pdf.LineWidth = float(lw);
        // A gradient excludes the picture here, while RenderFrame paints the picture over it.
        rect(f.linecolor, clNone);
    } else if (f.gradient) {
        pdf.DrawGradient(float(x * dpmm), float(y * dpmm), float((x + dx) * dpmm), float((y + dy) * dpmm), f.fillcolor,
                         f.gradientcolor, float(f.gradientangle));
        // Set after the gradient and right before the border, so that the border gets the frame's
        // own line width.
        pdf.LineWidth = float(lw);
        if (f.line)
            rect(border, clNone);
    } else if (f.picture) {
        const TPicture *pic = FramePicture(f);
        if (pic && f.KeepAspectRatio)
            fitWholeMM(*pic, x, y, dx, dy);
        if (pic && dx > 0 && dy > 0) {
            // Adding both colours gives differently recoloured copies of one file different names.
            QString name = f.PicFile();
            if (f.colorize)
                name += QLatin1Char('\\') + ColorToHex(f.fillcolor) + QLatin1Char('-') + ColorToHex(f.linecolor);
            pdf.DrawGraphic(float(x * dpmm), float(y * dpmm), float(dx * dpmm), float(dy * dpmm), *pic, name,
                            f.colorize, f.fillcolor, clWhite, f.linecolor);
        }
        pdf.LineWidth = float(lw);
        if (f.line)
            rect(border, clNone);
    } else {
        // Width 0 together with clNone as line colour leaves a plain filled area.
        pdf.LineWidth = f.line ? float(lw) : 0.0f;
        rect(border, f.fillcolor);
    }
}

// Writes paragraph formatting rather than drawing a box. The vertical position and the height are
// not used, so the height comes from the text and the padding.
void RenderFrameRTF(const TRenderFrame &f, QIODevice &out, double x, double, double dx, double, double leftmargin,
                    bool positioned, const QStringList &colors)
{
    // Positions in the RTF colour table start at 1 for the first listed colour. A colour missing
    // from the list gives -1 + 1 = 0.
    auto colorIndex = [&](TColor c) { return QString::number(colors.indexOf(ColorToHexKey(c)) + 1); };
    QString s = QStringLiteral("\\sb") + fmtRTF(f.PaddingTop()) + QStringLiteral("\\sa") + fmtRTF(f.PaddingBottom());
    // A positioned frame gets an absolute width and position, both for the text inside the
    // padding: dx = 50 with 2 mm on both sides gives 46 mm, or 2608 twips.
    if (positioned) {
        s += QStringLiteral("\\phmrg\\fi0\\li0\\ri0\\nowrap\\absw") + fmtRTF(dx - f.PaddingLeft() - f.PaddingRight()) +
             QStringLiteral("\\posx") + fmtRTF(x + f.PaddingLeft() - leftmargin);
    } else {
        // A frame left of the margin gets no negative indent.
        const double k = std::max(0.0, x - leftmargin);
        // A hanging indent: \li moves all lines right by Indent and \fi takes the first one back.
        // With PaddingLeft 2, Indent 5 and k = 0 the first line starts at 2 mm and the others at 7
        // mm.
        s += QStringLiteral("\\fi") + QString::number(R(-f.Indent * 1440 / 25.4)) + QStringLiteral("\\li") +
             fmtRTF(f.PaddingLeft() + f.Indent + k) + QStringLiteral("\\ri") + fmtRTF(f.PaddingRight());
    }
    if (f.fill)
        s += QStringLiteral(" \\shading0\\cbpat") + colorIndex(f.fillcolor) + QLatin1Char(' ');
    if (f.line) {
        const QString B = QStringLiteral("\\brdrs\\brdrcf") + colorIndex(f.linecolor) + QStringLiteral("\\brdrw") +
                          fmtRTF(f.linewidth / 10.0);
        s += QStringLiteral("\\brdrt\\brsp") + fmtRTF(f.PaddingTop()) + B;
        s += QStringLiteral("\\brdrb\\brsp") + fmtRTF(f.PaddingBottom()) + B;
        s += QStringLiteral("\\brdrl\\brsp") + fmtRTF(f.PaddingLeft()) + B;
        s += QStringLiteral("\\brdrr\\brsp") + fmtRTF(f.PaddingRight()) + B;
        // Between two adjoining paragraphs of the same format, the distance is the mean of the top
        // and bottom padding.
        s += QStringLiteral("\\brdrbtw\\brsp") +
             QString::number(R((f.PaddingTop() + f.PaddingBottom()) * 1440 / 25.4 / 2)) + B + QLatin1Char(' ');
    }
    write(out, s);
    // The group is opened and closed even when no bitmap goes into it, so the braces stay
    // balanced. Vector pictures and other kinds leave it empty.
    if (f.picture) {
        write(out, QStringLiteral("{\\pict"));
        const TPicture *pic = FramePicture(f);
        if (pic && pic->kind() == TPicture::Kind::Bitmap) {
            // Re-encoded, so that no byte of the source file reaches the document.
            QByteArray bmp;
            QBuffer buf(&bmp);
            buf.open(QIODevice::WriteOnly);
            QImageWriter writer(&buf, "bmp");
            if (writer.write(pic->image().convertToFormat(QImage::Format_RGB32)) && bmp.size() > 14) {
                write(out, QStringLiteral("\\dibitmap0\\picw%1\\pich%2 ")
                               .arg(pic->image().width())
                               .arg(pic->image().height()));
                // The first 14 bytes are the BMP file header; \dibitmap expects the data that
                // follows it.
                const QByteArray hex = bmp.mid(14).toHex().toUpper();
                if (out.write(hex) != hex.size())
                    throw std::runtime_error("cannot write the RTF picture");
            }
        }
        write(out, QStringLiteral("}"));
    }
}

void RenderFrameSVG(const TRenderFrame &f, QIODevice &out, double x, double y, double dx, double dy, double angledeg)
{
    if (!f.line && !f.fill)
        return;
    // Boxes below a thousandth of a millimetre are left out entirely, border included.
    if (!finiteAll({x, y, dx, dy}) || dx < 0.001 || dy < 0.001)
        return;
    const double a = reduceAngle(angledeg);
    const QString SW = MMToSVGPixels(f.linewidth / 10.0);
    // SVG turns clockwise for positive angles, hence the minus sign. The callers pass the frame's
    // own corner even for a fitted picture, so that picture and border turn around the same point
    // as on the canvas.
    auto transform = [&](double px, double py) {
        return a != 0 ? QStringLiteral(" transform=\"rotate(%1 %2 %3)\"")
                            .arg(FloatToSVG(-a), MMToSVGPixels(px), MMToSVGPixels(py))
                      : QString();
    };
    auto geometry = [&](double px, double py, double pdx, double pdy) {
        return QStringLiteral(" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"")
            .arg(MMToSVGPixels(px), MMToSVGPixels(py), MMToSVGPixels(pdx), MMToSVGPixels(pdy));
    };
    auto stroke = [&] {
        return f.line ? QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"").arg(hashColor(f.linecolor), SW)
                      : QStringLiteral(" stroke=\"none\"");
    };
    auto border = [&](double px, double py, double pdx, double pdy) {
        write(out, QStringLiteral("<rect") + geometry(px, py, pdx, pdy) + QStringLiteral(" fill=\"none\" stroke=\"") +
                       hashColor(f.linecolor) + QStringLiteral("\" stroke-width=\"") + SW + QLatin1Char('"') +
                       transform(x, y) + QStringLiteral("/>\r\n"));
    };
    if (f.line && !f.fill) {
        border(x, y, dx, dy);
    } else if (f.gradient) {
        // The output position makes the id unique within the document, which relies on a device
        // whose pos() advances with each write.
        const QString id = QStringLiteral("gradient") + QString::number(out.pos());
        double g = f.gradientangle;
        TColor start = f.gradientcolor, end = f.fillcolor;
        // Brings the angle into -45 to 135. Half a turn reverses the direction, so the end colours
        // swap each time: 200 becomes 20 with one swap.
        while (g < -45) {
            g += 180;
            std::swap(start, end);
        }
        while (g > 135) {
            g -= 180;
            std::swap(start, end);
        }
        // The direction of the gradient in fractions of the box: angle 0 points up, 90 to the
        // right. L stretches the line to reach the corners: at 45 degrees L is 1.414 and the line
        // runs from (0, 1) to (1, 0). At 0 it runs from (0.5, 1) to (0.5, 0), with the start
        // colour at the bottom.
        const double ux = std::sin(g * kDeg), uy = -std::cos(g * kDeg);
        const double L = std::fabs(ux) + std::fabs(uy);
        write(out, QStringLiteral("<linearGradient x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" id=\"%5\">")
                       .arg(FloatToSVG(0.5 - L / 2 * ux), FloatToSVG(0.5 - L / 2 * uy), FloatToSVG(0.5 + L / 2 * ux),
                            FloatToSVG(0.5 + L / 2 * uy), id) +
                       QStringLiteral("<stop offset=\"0\" stop-color=\"%1\" /><stop offset=\"1\" stop-color=\"%2\" />")
                           .arg(hashColor(start), hashColor(end)) +
                       QStringLiteral("</linearGradient>"));
        write(out, QStringLiteral("<rect") + geometry(x, y, dx, dy) + QStringLiteral(" fill=\"url(#%1)\"").arg(id) +
                       stroke() + transform(x, y) + QStringLiteral("/>\r\n"));
    } else if (f.picture) {
        const TPicture *pic = FramePicture(f);
        double px = x, py = y, pdx = dx, pdy = dy;
        if (pic && f.KeepAspectRatio)
            fitWholeMM(*pic, px, py, pdx, pdy);
        if (pic && pdx > 0 && pdy > 0) {
            // Vector drawings at 96 dpi of the box, other pictures at their own size.
            const QSize size = pic->kind() == TPicture::Kind::Vector
                                   ? CapRasterSize(R(pdx * 96 / 25.4), R(pdy * 96 / 25.4))
                                   : CapRasterSize(pic->size().width(), pic->size().height());
            const QByteArray png = BitmapToAlphaPNG(composePicture(*pic, size, f));
            write(out, QStringLiteral("<image") + geometry(px, py, pdx, pdy) +
                           QStringLiteral(" preserveAspectRatio=\"none meet\" xlink:href=\"data:image/png;base64,") +
                           QString::fromLatin1(png.toBase64()) + QLatin1Char('"') + transform(x, y) +
                           QStringLiteral("/>\r\n"));
        }
        // Drawn around the fitted picture. Without a usable picture these values are still the
        // full box, so the border appears even then.
        if (f.line)
            border(px, py, pdx, pdy);
    } else {
        write(out, QStringLiteral("<rect") + geometry(x, y, dx, dy) + QStringLiteral(" fill=\"") +
                       hashColor(f.fillcolor) + QLatin1Char('"') + stroke() + transform(x, y) +
                       QStringLiteral("/>\r\n"));
    }
}

// Leaves the div open: its content and the closing tag have to be written after this call.
// Gradients and pictures are not rendered, so such a frame shows its fill colour as background.
void RenderFrameHTML(const TRenderFrame &f, QIODevice &out, double x, double y, double dx, double dy)
{
    QString s = QStringLiteral("<div style=\"position:absolute; left:") + MMToCSS(x) + QStringLiteral("; top:") +
                MMToCSS(y) + QStringLiteral("; width:") + MMToCSS(dx) + QStringLiteral("; height:") + MMToCSS(dy) +
                QStringLiteral("; ");
    if (f.fill)
        s += QStringLiteral("background-color:") + hashColor(f.fillcolor) + QLatin1Char(';');
    if (f.line)
        s += QStringLiteral("border:") + MMToCSS(f.linewidth / 10.0) + QStringLiteral(" solid ") +
             hashColor(f.linecolor) + QLatin1Char(';');
    s += QStringLiteral("\">");
    write(out, s);
}

QByteArray BitmapToAlphaPNG(const QImage &bitmap)
{
    // A null image gives empty bytes instead of a failed PNG.
    if (bitmap.isNull())
        return {};
    // Qt divides premultiplied colours by alpha itself, keeping them within 255.
    const QImage img = bitmap.convertToFormat(QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, "png");
    writer.write(img);
    return png;
}

// The shortest plain notation with about 15 significant digits, independent of the locale, so the
// decimal separator is a point. Zero, negative zero and non-finite values give "0", which keeps
// the attribute valid.
QString FloatToSVG(double v)
{
    if (!std::isfinite(v) || v == 0)
        return QStringLiteral("0");
    char text[64];
    const double m = std::fabs(v);
    // Very small and very large numbers go into exponent form, rebuilt without padding: 0.000001
    // comes as 1.00000000000000e-06 and leaves as 1E-6.
    if (m < 0.00001 || m >= 1e15) {
        auto res = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 14);
        std::string s(text, res.ptr);
        const size_t e = s.find('e');
        std::string mant = s.substr(0, e);
        int exp = std::stoi(s.substr(e + 1));
        if (mant.find('.') != std::string::npos) {
            while (mant.back() == '0')
                mant.pop_back();
            if (mant.back() == '.')
                mant.pop_back();
        }
        return QString::fromStdString(mant + "E" + std::to_string(exp));
    }
    // Digits before the point count towards the 15: 25.4 has two, so 13 decimals are written and
    // the zeros trimmed again. Numbers below 0.1 get more than 15 decimals to keep their
    // precision.
    const int digitsBefore = int(std::floor(std::log10(m))) + 1;
    const int precision = std::clamp(15 - digitsBefore, 0, 30);
    auto res = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, precision);
    std::string s(text, res.ptr);
    // Zeros are trimmed only after a decimal point; 100000000000000 is written without one and
    // must keep its zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return QString::fromStdString(s);
}

QString MMToSVGPixels(double mm)
{
    // 96 pixels to the inch, so 10 mm gives 37.7952755905512.
    return FloatToSVG(mm * 96 / 25.4);
}

QString MMToCSS(double mm)
{
    return FloatToSVG(mm) + QStringLiteral("mm");
}

} // namespace zolt
