/*
 * Projects longitudes and latitudes to pixels and paints sea, coast lines, grid and markers; free
 * functions compute the boxes for zooming and dragging. PaintMap starts with CalcZoomFact, because
 * project and revproject need a zoomfact that matches Bounds, W and H, and then sets Bounds to
 * what the view really shows. W and H must be set before that. PaintMarkers uses this state as it
 * stands, so it belongs after PaintMap. PaintCurve refills one shared point buffer, so a TMapView
 * paints one curve at a time.
 */
#include "records/MapView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace
{
int toPixel(double v)
{
    if (std::isnan(v)) return 0;
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    return int(std::nearbyint(std::clamp(v, -2147483647.0, 2147483647.0)));
}

double clampSpan(double span)
{
    // Infinite and NaN spans count as the widest box; a zero or negative span becomes MinMapSpan
    // through the clamp.
    if (!std::isfinite(span)) return MaxMapSpan;
    return std::clamp(span, MinMapSpan, MaxMapSpan);
}
} // namespace

QColor TColorToQColor(quint32 c)
{
    // The lowest byte is red: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is
    // ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Takes the larger of the two factors, so the box may be cut in the other direction. For the
// default box of 300 x 150 degrees in 800 x 600 pixels, 800 / 300 is 2.67 and 600 / 150 is 4;
// zoomfact becomes 4 and 200 degrees of longitude are visible.
void TMapView::CalcZoomFact()
{
    zoomfact = W / clampSpan(Bounds.lonmax - Bounds.lonmin);
    const double latspan = Bounds.latmax - Bounds.latmin;
    if (latspan == 0 || !std::isfinite(latspan)) zoomfact = 1;
    else if (H / clampSpan(latspan) > zoomfact) zoomfact = H / clampSpan(latspan);
    // The whole world has to cover the view: 360 degrees at least W pixels, 180 degrees at least
    // H.
    zoomfact = std::max({zoomfact, W / 360.0, H / 180.0});
    // An empty view still gets a factor that revproject can divide by.
    if (!(zoomfact > 0) || !std::isfinite(zoomfact)) zoomfact = 1;
}

void TMapView::project(double lon, double lat, int &X, int &Y) const
{
    // The last term centres the box and is negative when the box is wider than the view. With 300
    // degrees at factor 4 in 800 pixels it is -200, so lonmin lies 200 pixels left of the edge.
    X = toPixel((lon - Bounds.lonmin) * zoomfact + (W - zoomfact * (Bounds.lonmax - Bounds.lonmin)) / 2);
    Y = toPixel(zoomfact * (Bounds.latmax - lat) + (H - zoomfact * (Bounds.latmax - Bounds.latmin)) / 2);
}

// The inverse of project, without rounding. zoomfact must not be 0, which CalcZoomFact sees to.
void TMapView::revproject(double X, double Y, double &lon, double &lat, const TLatLonRect &rect) const
{
    lon = rect.lonmin + (X - (W - (rect.lonmax - rect.lonmin) * zoomfact) / 2) / zoomfact;
    lat = rect.latmax - (Y - (H - zoomfact * (rect.latmax - rect.latmin)) / 2) / zoomfact;
}

void TMapView::PaintMap(QPainter &canvas, const TGIS &gis, const QColor &sea, const QColor &shadow)
{
    CalcZoomFact();
    // revproject writes into Bounds while it still needs the box as it was, hence the copy.
    const TLatLonRect old = Bounds;
    revproject(0, 0, Bounds.lonmin, Bounds.latmax, old);
    revproject(W, H, Bounds.lonmax, Bounds.latmin, old);
    canvas.fillRect(0, 0, W, H, sea);
    const size_t need = size_t(gis.MaxCurveLength());
    if (PaintPointArray.capacity() < need) PaintPointArray.reserve(need);
    for (int i = 0; i < gis.Layers().Count(); ++i) PaintLayer(canvas, *gis.Layers().GetLayer(i), shadow);
}

void TMapView::PaintLayer(QPainter &canvas, const TGISLayer &layer, const QColor &shadow)
{
    if (!layer.visible) return;
    for (int i = 0; i < layer.curves.Count(); ++i)
        for (double offset : {-360.0, 0.0, 360.0})
            PaintCurve(canvas, *layer.curves.GetItem(i), layer, false, offset, shadow);
    if (layer.hasgrid) PaintGrid(canvas, layer);
}

void TMapView::PaintCurve(QPainter &canvas, const TCoastLine &curve, const TGISLayer &layer, bool highlighted,
                          double lonoffset, const QColor &shadow)
{
    if (!layer.visible || curve.Count() == 0) return;
    int x1, y1, x2, y2;
    project(curve.bounds.lonmin + lonoffset, curve.bounds.latmax, x1, y1);
    project(curve.bounds.lonmax + lonoffset, curve.bounds.latmin, x2, y2);
    // Curves under two pixels in either direction are skipped. The differences are taken in 64
    // bits, as the clamped pixels can lie further apart than an int holds.
    if (qint64(x2) - x1 < 2 || qint64(y2) - y1 < 2) return;
    if (x2 < 0 || y2 < 0 || x1 > W || y1 > H) return;
    PaintPointArray.clear();
    const int maxX = W + 100, maxY = H + 100;
    for (const TLatLon &p : curve.Points()) {
        int X, Y;
        project(p.lon + lonoffset, p.lat, X, Y);
        // Keeps coordinates within 100 pixels of the view, so at W = 800 X stays between -100 and
        // 900.
        X = std::clamp(X, -100, maxX);
        Y = std::clamp(Y, -100, maxY);
        // Drops points within two pixels of the last one kept. Comparing with that one, not with
        // the previous point, lets many small steps add up to a new point.
        if (PaintPointArray.empty() || std::abs(X - PaintPointArray.back().x()) > 2 ||
            std::abs(Y - PaintPointArray.back().y()) > 2)
            PaintPointArray.emplace_back(X, Y);
    }
    const QColor color = highlighted ? QColor(255, 255, 0) : TColorToQColor(layer.color);
    const int n = int(PaintPointArray.size());
    if (!curve.closed()) {
        canvas.setPen(QPen(color, 0));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawPolyline(PaintPointArray.data(), n);
        return;
    }
    if (layer.shadow) {
        canvas.setPen(QPen(shadow, 0));
        canvas.setBrush(shadow);
        // The shadow is the same shape two pixels down and right, painted first so that the land
        // covers it; the shift is undone for later drawing.
        canvas.translate(2, 2);
        canvas.drawPolygon(PaintPointArray.data(), n);
        canvas.translate(-2, -2);
    }
    canvas.setPen(QPen(color, 0));
    canvas.setBrush(color);
    canvas.drawPolygon(PaintPointArray.data(), n);
}

int TMapView::GridStep(double zoomfact)
{
    // A factor of 4 gives 15 degrees (60 < 151), 20 gives 5, and 60 gives 1 (300 >= 251).
    if (5 * zoomfact >= 251) return 1;
    return 15 * zoomfact < 151 ? 15 : 5;
}

void TMapView::PaintGrid(QPainter &canvas, const TGISLayer &layer)
{
    const QColor color = TColorToQColor(layer.color);
    QPen dotted(color, 0, Qt::DotLine), solid(color, 0, Qt::SolidLine);
    canvas.setBrush(Qt::NoBrush);
    const QFontMetrics fm(canvas.font());
    const QString sample = QStringLiteral("90°");
    const int tw = fm.horizontalAdvance(sample), th = fm.height();
    const int s = GridStep(zoomfact);
    for (int i = -(90 / s); i <= 90 / s; ++i) {
        int X, Y;
        project(0, s * i, X, Y);
        if (Y < -199 || Y >= H + 200) continue;
        canvas.setPen(i == 0 ? solid : dotted);
        canvas.drawText(QRect(0, Y - th / 2, tw, th), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::number(s * i) + QStringLiteral("°"));
        canvas.drawLine(tw, Y, W, Y);
    }
    // Runs over two turns, since a dragged box may reach from -360 to 360.
    for (int k = -(360 / s); k <= 360 / s; ++k) {
        int X, Y;
        project(s * k, 0, X, Y);
        if (X < -199 || X >= W + 200) continue;
        // Every twelfth line is solid: 180 degrees apart at step 15, 60 at step 5, 12 at step 1.
        canvas.setPen(k % 12 == 0 ? solid : dotted);
        int lon = s * k;
        // Folds the label into -179 to 180: 195 is written as -165, and -180 as 180.
        if (lon < -179) lon += 360;
        if (lon > 180) lon -= 360;
        canvas.drawText(QRect(X - tw, 0, 2 * tw, th), Qt::AlignHCenter | Qt::AlignTop,
                        QString::number(lon) + QStringLiteral("°"));
        canvas.drawLine(X, H, X, th);
    }
}

void TMapView::PaintMarkers(QPainter &canvas, const std::vector<TMapMarker> &markers, const QImage &hot,
                            const QImage &normal) const
{
    for (const TMapMarker &m : markers) {
        const QImage &img = m.hot ? hot : normal;
        int X, Y;
        project(m.lon, m.lat, X, Y);
        if (X < -img.width() || Y < -img.height() || X > W + img.width() || Y > H + img.height()) continue;
        // Integer halves suit the 13 pixel picture: 13 / 2 is 6, its middle pixel.
        canvas.drawImage(X - img.width() / 2, Y - img.height() / 2, img);
    }
}

TLatLonRect SaneMapBox(TLatLonRect b)
{
    if (!std::isfinite(b.latmin) || !std::isfinite(b.latmax) || !std::isfinite(b.lonmin) || !std::isfinite(b.lonmax))
        return {-85, -179, 85, 179};
    const double clat = std::clamp((b.latmin + b.latmax) / 2, -270.0, 270.0);
    const double clon = std::clamp((b.lonmin + b.lonmax) / 2, -720.0, 720.0);
    // Limits the spans about the clamped centre, so a box that is too wide or too narrow changes
    // on both sides alike.
    const double hlat = clampSpan(b.latmax - b.latmin) / 2, hlon = clampSpan(b.lonmax - b.lonmin) / 2;
    return {clat - hlat, clon - hlon, clat + hlat, clon + hlon};
}

TLatLonRect ScaleMapBox(const TLatLonRect &b, double f)
{
    const double clat = (b.latmin + b.latmax) / 2, clon = (b.lonmin + b.lonmax) / 2;
    const double hlat = (b.latmax - b.latmin) / 2 * f, hlon = (b.lonmax - b.lonmin) / 2 * f;
    return SaneMapBox({clat - hlat, clon - hlon, clat + hlat, clon + hlon});
}

TLatLonRect ZoomStepBox(const TLatLonRect &a, const TLatLonRect &b, int step)
{
    // A linear mix: from -75 to -15, step 5 gives (5 * -15 + 5 * -75) / 10 = -45. Step 0 is a,
    // step 10 is b.
    const auto mix = [step](double x, double y) { return (step * y + (10 - step) * x) / 10; };
    return {mix(a.latmin, b.latmin), mix(a.lonmin, b.lonmin), mix(a.latmax, b.latmax), mix(a.lonmax, b.lonmax)};
}

TLatLonRect DragMapBox(const TLatLonRect &oldzoom, double startlat, double startlon, double lat, double lon)
{
    // The box moves against the mouse: grabbed at longitude 10 and now at 25, it shifts 15 degrees
    // west and the map follows to the east.
    TLatLonRect r{oldzoom.latmin - lat + startlat, oldzoom.lonmin - lon + startlon, oldzoom.latmax - lat + startlat,
                  oldzoom.lonmax - lon + startlon};
    if (r.latmin < -90) {
        const double d = -90 - r.latmin;
        r.latmin += d;
        r.latmax += d;
    }
    if (r.latmax > 90) {
        const double d = r.latmax - 90;
        r.latmin -= d;
        r.latmax -= d;
    }
    // A whole turn changes nothing visible, as curves repeat every 360 degrees: -370 to -250
    // becomes -10 to 110.
    if (r.lonmin < -360) {
        r.lonmin += 360;
        r.lonmax += 360;
    }
    if (r.lonmax > 360) {
        r.lonmin -= 360;
        r.lonmax -= 360;
    }
    return SaneMapBox(r);
}

QImage MapMarkerImage(int index)
{
    QImage img(13, 13, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 20, 10), 1.2));
    p.setBrush(index == 0 ? QColor(255, 214, 0) : QColor(208, 40, 24));
    p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(4.5, 4.5, 3, 3));
    return img;
}
