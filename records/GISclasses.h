#pragma once

// The vector data of the built-in world map: named layers of curves in degrees
// (latitude north, longitude east), the loader of the compact map data the
// program carries, the chain-code encoder that makes it, readers of four
// shoreline and boundary formats, simplification and joining for the tool that
// builds the data, and two geographic routines. No widgets here.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

struct TLatLon {
    float lat = 0;
    float lon = 0;
};

struct TLatLonRect {
    double latmin = 0;
    double lonmin = 0;
    double latmax = 0;
    double lonmax = 0;
};

// One polyline or polygon; closed when its first and last points are equal.
class TCoastLine
{
public:
    // The empty box, which the first point replaces.
    static constexpr TLatLonRect EmptyBounds{95, 190, -95, -190};

    TLatLonRect bounds = EmptyBounds;

    int Count() const { return int(points.size()); }
    const TLatLon &GetItem(int i) const { return points[size_t(i)]; }
    void SetItem(int i, TLatLon p);
    // Appends a point and widens the box.
    void Add(TLatLon p);
    void Insert(int i, TLatLon p);
    void InsertFront(const std::vector<TLatLon> &block);
    void Append(const std::vector<TLatLon> &block);
    void Delete(int i);
    bool closed() const;
    const std::vector<TLatLon> &Points() const { return points; }

    // Makes a line that crosses the 180th meridian continuous (longitudes beyond
    // 180 or below -180); a line that goes round the globe is closed over the
    // south pole. The box is made again.
    void Wrap180();
    // In kilometres; an open line counts its way back to the first point too.
    double Perimeter() const;
    // Drops inner points nearer than mindist km to the point kept after them.
    void SimplifyByMinDist(double mindist);
    void RecalcBounds();

private:
    void widen(TLatLon p);
    std::vector<TLatLon> points;
};

class TCurves
{
public:
    int Count() const { return int(items.size()); }
    TCoastLine *GetItem(int i) const { return items[size_t(i)].get(); }
    void SetItem(int i, std::unique_ptr<TCoastLine> c) { items[size_t(i)] = std::move(c); }
    TCoastLine *Add(std::unique_ptr<TCoastLine> c);
    TCoastLine *Add() { return Add(std::make_unique<TCoastLine>()); }
    void Delete(int i) { items.erase(items.begin() + i); }
    void Clear() { items.clear(); }

    // Points of all curves, a closed curve without its closing point.
    qint64 PointCount() const;
    int MaxCurveLength() const;
    // Drops curves shorter than 3 * mindist km or with fewer than 3 points and
    // simplifies the rest; progress gets 0..100 now and then.
    void SimplifyByMinDist(double mindist, const std::function<void(int)> &progress = {});
    // Joins curves whose ends meet (within 0.1 km) until nothing more joins, and
    // drops curves of one point or none.
    void Cleanup();
    // Joins curve index to another curve whose end lies within maxdist km of one
    // of its ends; the curve is then removed. False when none was near.
    bool TryToAttach(int index, double maxdist);

private:
    std::vector<std::unique_ptr<TCoastLine>> items;
};

// A curve in the compact form: a start and steps of chain code.
struct TTinyFileCurve {
    float lat_start = 0;
    float lon_start = 0;
    float fact = 0; // step units per degree
    bool closed = false;
    std::vector<quint8> points; // the step bytes; pointct is their number
};

class TGISLayer
{
public:
    QString LayerName;
    bool visible = true;
    quint32 color = 0; // 0x00BBGGRR
    bool shadow = false;
    bool hasgrid = false; // draws the graticule
    TCurves curves;

    // Decodes one curve of the compact form and appends it.
    void CurveFromTinyData(float lat_start, float lon_start, float fact, bool closed, int pointct, const quint8 *p,
                           int headingresbits = 6, int distanceresbits = 2);
    // Encodes every curve; curves of fewer than 3 steps are left out.
    std::vector<TTinyFileCurve> MakeTinyFile(float fact) const;
};

class TGisLayers
{
public:
    int Count() const { return int(items.size()); }
    TGISLayer *GetLayer(int i) const { return i >= 0 && i < Count() ? items[size_t(i)].get() : nullptr; }
    // The first layer of exactly this name, or nil.
    TGISLayer *FindByName(const QString &name) const;
    // Inserts before the last layer (the grid stays last); first when empty.
    TGISLayer *InsertBeforeLast(std::unique_ptr<TGISLayer> layer);
    void Delete(int i) { items.erase(items.begin() + i); }

private:
    std::vector<std::unique_ptr<TGISLayer>> items;
};

class TGIS
{
public:
    TGisLayers &Layers() { return FGisLayers; }
    const TGisLayers &Layers() const { return FGisLayers; }

    // The compact map data: all layers of data, or, when any part is damaged or
    // cut short, nothing (false and the reason).
    bool LoadTinyData(const QByteArray &data, QString *error = nullptr);
    // The compact data the program carries under a name ("MAP")
    // (GISclassesRes.cpp, which the map data tool leaves out).
    bool LoadTinyRes(const QString &resname, QString *error = nullptr);

    // A file by its extension: .MIF, .B, .BDY, .TINYMAP, .DAT (Mapgen or
    // ArcInfo by the first line). Then every curve goes through Wrap180. False
    // and the reason when the file could not be read; a text reader that fails
    // leaves the layers as they were, a shoreline file keeps the records read
    // before a damaged one.
    bool Load(const QString &filename, const QString &layername, QString *error = nullptr);
    bool LoadBDY(const QString &filename, const QString &layername, QString *error = nullptr);
    bool LoadMapgenDAT(const QString &filename, const QString &layername, QString *error = nullptr);
    bool LoadArcInfoDAT(const QString &filename, const QString &layername, QString *error = nullptr);
    bool LoadMapInfoMIF(const QString &filename, const QString &layername, QString *error = nullptr);
    bool LoadGSHHS_B(const QString &filename, const QString &layername, QString *error = nullptr);
    bool LoadTinymap(const QString &filename, const QString &layername, QString *error = nullptr);

    // The largest point count of any curve of any layer.
    int MaxCurveLength() const;

    // Largest compact data and largest file the readers take.
    static constexpr qint64 MaxTinySize = qint64(64) << 20;
    static constexpr qint64 MaxFileSize = qint64(512) << 20;

private:
    TGisLayers FGisLayers;
};

// The map data of the program: made at first use with its "Grid" layer
// (0x808080, invisible, no curves), which stays last.
TGIS &GIS();

// One layer of the compact form, as the loader reads it: header and curves.
QByteArray TinyLayerBytes(const QString &name, quint32 color, const std::vector<TTinyFileCurve> &curves);

// Distance in kilometres.
double GreatCircleDistance(const TLatLon &a, const TLatLon &b);

// A longitude brought into -180..180: at or below -180 gets +360, then above
// 180 gets -360.
double LongitudeIn180(double lon);

// "52° 30' 0\"N": degrees, minutes and seconds with the suffix of the sign (0
// counts as negative).
QString CoordinateToDMS(double value, const QString &positive, const QString &negative);
