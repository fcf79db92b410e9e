#pragma once

// The built-in map's projection and drawing, apart from its window so that
// tests and benchmarks paint into an image: an equirectangular projection with
// the same pixels per degree in both directions, the box centred in the view.

#include "records/GISclasses.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <vector>

class QPainter;

// A marker to draw: where, and whether it is the one under the mouse.
struct TMapMarker {
    double lat = 0;
    double lon = 0;
    bool hot = false;
};

// The narrowest and widest box the map shows, in degrees: no zoom or drag makes
// a span of zero (pixels per degree would be infinite) or of thousands of turns.
inline constexpr double MinMapSpan = 1e-4;
inline constexpr double MaxMapSpan = 1440;

class TMapView
{
public:
    // The geographic box shown; after every paint the visible area.
    TLatLonRect Bounds{-75, -150, 75, 150};
    double zoomfact = 1; // pixels per degree
    int W = 0, H = 0;

    // Pixels per degree for Bounds in W x H: the box fills the view in its
    // tighter direction and the world is never smaller than the view.
    void CalcZoomFact();
    void project(double lon, double lat, int &X, int &Y) const;
    void revproject(double X, double Y, double &lon, double &lat, const TLatLonRect &rect) const;
    void revproject(double X, double Y, double &lon, double &lat) const { revproject(X, Y, lon, lat, Bounds); }

    // The sea, the visible layers of gis in order and the grid; Bounds becomes
    // the visible area.
    void PaintMap(QPainter &canvas, const TGIS &gis, const QColor &sea, const QColor &shadow);
    void PaintLayer(QPainter &canvas, const TGISLayer &layer, const QColor &shadow);
    void PaintCurve(QPainter &canvas, const TCoastLine &curve, const TGISLayer &layer, bool highlighted,
                    double lonoffset, const QColor &shadow);
    void PaintGrid(QPainter &canvas, const TGISLayer &layer);
    // Markers centred on their points: hot ones with image 0, others with 1.
    void PaintMarkers(QPainter &canvas, const std::vector<TMapMarker> &markers, const QImage &hot,
                      const QImage &normal) const;

    // The graticule's step in degrees at a zoom factor: 1, 5 or 15.
    static int GridStep(double zoomfact);

    // Points of the curve being drawn.
    std::vector<QPoint> PaintPointArray;
};

// TColor (0x00BBGGRR) as a colour.
QColor TColorToQColor(quint32 c);

// A box with finite values and spans between MinMapSpan and MaxMapSpan,
// about the same centre; a box that is not finite becomes fit.
TLatLonRect SaneMapBox(TLatLonRect box);
// A box of the width and height times f about the same centre.
TLatLonRect ScaleMapBox(const TLatLonRect &box, double f);
// Step of ten of the zoom animation from a to b.
TLatLonRect ZoomStepBox(const TLatLonRect &a, const TLatLonRect &b, int step);
// The box while dragging: oldzoom moved so that the point grabbed at
// (startlat, startlon) lies under the mouse at (lat, lon) of oldzoom; the top
// and bottom stay within the poles, longitudes within two turns.
TLatLonRect DragMapBox(const TLatLonRect &oldzoom, double startlat, double startlon, double lat, double lon);

// The two marker pictures: 0 for the marker under the mouse, 1 for the others.
QImage MapMarkerImage(int index);
