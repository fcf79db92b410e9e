/*
 * Holds map outlines as layers of curves, each curve a list of latitude and longitude points, and
 * reads, thins, joins and packs them. Load picks a reader by file extension; the reader fills
 * curves, hands its layer to InsertBeforeLast, and Load then runs Wrap180 over the curves of the
 * whole list. The compact form makes a round trip: MakeTinyFile turns curves into one-byte steps,
 * TinyLayerBytes writes them out, and LoadTinyData checks the bytes and rebuilds the curves
 * through CurveFromTinyData. Joining and thinning both rest on GreatCircleDistance, in kilometres.
 * The layers are shared through the one object that GIS() returns.
 */
#include "records/GISclasses.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcGis, "zolt.map")

namespace
{
// Kilometres, so distances passed in as mindist and maxdist are kilometres too.
constexpr double kEarthRadius = 6378;
constexpr double kDegToRad = std::numbers::pi / 180;

bool samePoint(const TLatLon &a, const TLatLon &b)
{
    // Exact comparison is enough because a curve is closed by storing a copy of its first point,
    // not by computing that point again.
    return a.lat == b.lat && a.lon == b.lon;
}

void setError(QString *error, const QString &text)
{
    if (error) *error = text;
}
} // namespace

// ------------------------------------------------------------------ TCoastLine

void TCoastLine::widen(TLatLon p)
{
    // The box can only grow here. Code that removes or replaces a point has to call RecalcBounds
    // if it needs a tight box again.
    bounds.latmin = std::min<double>(bounds.latmin, p.lat);
    bounds.latmax = std::max<double>(bounds.latmax, p.lat);
    bounds.lonmin = std::min<double>(bounds.lonmin, p.lon);
    bounds.lonmax = std::max<double>(bounds.lonmax, p.lon);
}

void TCoastLine::Add(TLatLon p)
{
    points.push_back(p);
    widen(p);
}

void TCoastLine::Insert(int i, TLatLon p)
{
    points.insert(points.begin() + i, p);
    widen(p);
}

// The block keeps its own order, so block[0] becomes the first point of the curve. It must not be
// this curve's own vector, since inserting a vector's range into itself is undefined.
void TCoastLine::InsertFront(const std::vector<TLatLon> &block)
{
    points.insert(points.begin(), block.begin(), block.end());
    for (const TLatLon &p : block) widen(p);
}

void TCoastLine::Append(const std::vector<TLatLon> &block)
{
    points.insert(points.end(), block.begin(), block.end());
    for (const TLatLon &p : block) widen(p);
}

void TCoastLine::SetItem(int i, TLatLon p)
{
    // The old point still counts in the bounds afterwards; they stay large enough but may be wider
    // than the curve.
    points[size_t(i)] = p;
    widen(p);
}

void TCoastLine::Delete(int i)
{
    // The bounds are left as they were, so they may be too wide until RecalcBounds runs.
    points.erase(points.begin() + i);
}

bool TCoastLine::closed() const
{
    // A curve of no or one point counts as closed. Perimeter relies on that to stay away from
    // front() and back() of an empty curve, and the counting code tests for two points first.
    return points.size() < 2 || samePoint(points.front(), points.back());
}

void TCoastLine::RecalcBounds()
{
    bounds = EmptyBounds;
    for (const TLatLon &p : points) widen(p);
}

// Makes longitudes run on across the 180 degree line instead of jumping. The range is cut into
// quarters of 90 degrees, and a step between the first and the last quarter is taken as a
// crossing. Going from 179 to -179 leads from quarter 3 to quarter 0, so offset becomes 360 and
// the second point is stored as 181.
void TCoastLine::Wrap180()
{
    if (points.empty()) return;
    const auto quadrant = [](float lon) { return int(std::trunc((double(lon) + 180) / 90)); };
    double offset = 0;
    int a = quadrant(points[0].lon);
    for (size_t i = 1; i < points.size(); ++i) {
        // The quarter is taken from the longitude as stored, before the offset goes on. With
        // shifted values the next crossing would not be recognised.
        const int b = quadrant(points[i].lon);
        if (b > 2 && a == 0) offset -= 360;
        if (b == 0 && a > 2) offset += 360;
        a = b;
        points[i].lon = float(points[i].lon + offset);
    }
    // A curve that crosses the line and comes back has added and taken away 360, which leaves 0
    // here.
    if (offset != 0) {
        // Round the globe (the Antarctic coast): closed over the south pole.
        points.pop_back();
        if (!points.empty()) {
            // Taken as a copy, because the push_back calls below may move the vector's storage.
            const TLatLon first = points.front();
            // The outline goes from its last longitude straight down to the pole, along latitude
            // -90 to the first longitude, and up to the first point again.
            points.push_back({-90, points.back().lon});
            points.push_back({-90, first.lon});
            points.push_back(first);
        }
    }
    RecalcBounds();
}

// The length in kilometres of the outline as a ring: for an open curve the gap between last and
// first point is added.
double TCoastLine::Perimeter() const
{
    double sum = 0;
    for (size_t i = 1; i < points.size(); ++i) sum += GreatCircleDistance(points[i - 1], points[i]);
    if (!closed()) sum += GreatCircleDistance(points.back(), points.front());
    return sum;
}

void TCoastLine::SimplifyByMinDist(double mindist)
{
    // With fewer than three points there is nothing between the two ends to remove.
    if (points.size() < 3) return;
    std::vector<TLatLon> kept;
    kept.reserve(points.size());
    // From the end: a point nearer than mindist to the point kept after it goes.
    TLatLon r = points.back();
    kept.push_back(r);
    // The distance is measured to the last point kept, not to the neighbour. With points at 0, 1,
    // 2, 3 and 4 km and mindist 2.5, the walk keeps 4, drops 3 and 2, and keeps 1; the first point
    // is added after the loop, giving 0, 1, 4.
    for (qsizetype i = qsizetype(points.size()) - 2; i >= 1; --i) {
        if (GreatCircleDistance(points[size_t(i)], r) >= mindist) {
            r = points[size_t(i)];
            kept.push_back(r);
        }
    }
    // The first point stays however near it is, so both ends survive and a closed curve remains
    // closed.
    kept.push_back(points.front());
    std::reverse(kept.begin(), kept.end());
    points = std::move(kept);
    RecalcBounds();
}

// ------------------------------------------------------------------ TCurves

TCoastLine *TCurves::Add(std::unique_ptr<TCoastLine> c)
{
    items.push_back(std::move(c));
    // The list owns the curve through a pointer, so the address returned stays good while the list
    // grows, until that curve is deleted.
    return items.back().get();
}

qint64 TCurves::PointCount() const
{
    qint64 n = 0;
    // The repeated last point of a closed curve is not counted: a square stored as five points
    // counts as four. A single point counts as one, though closed() is true for it.
    for (const auto &c : items) n += c->Count() - (c->Count() >= 2 && c->closed() ? 1 : 0);
    return n;
}

int TCurves::MaxCurveLength() const
{
    int n = 0;
    for (const auto &c : items) n = std::max(n, c->Count());
    return n;
}

// Thins the curves and drops the ones too small to matter: with mindist 10, a curve whose
// perimeter is below 30 km goes. The walk runs from the end so that Delete(i) does not shift
// curves still to be visited.
void TCurves::SimplifyByMinDist(double mindist, const std::function<void(int)> &progress)
{
    const qint64 total = PointCount();
    qint64 seen = 0;
    for (int i = Count() - 1; i >= 0; --i) {
        TCoastLine *c = GetItem(i);
        // Counted before the curve is thinned or deleted, by the same formula as total, so that
        // seen reaches total at the last curve.
        seen += c->Count() - (c->Count() >= 2 && c->closed() ? 1 : 0);
        if (3 * mindist > c->Perimeter() || c->Count() < 3) Delete(i);
        else c->SimplifyByMinDist(mindist);
        // Index 0 is a multiple of 100 and comes last, so the final report is 100 percent. Testing
        // total avoids a division by zero when there are no points.
        if (progress && i % 100 == 0 && total > 0) progress(int(std::lround(double(seen) / double(total) * 100)));
    }
}

namespace
{
// Two points further apart in latitude alone than maxdist km are not near: most
// pairs are ruled out without the trigonometry.
double latLimitOf(double maxdist)
{
    // One degree of latitude is about 111.3 km here, so 0.1 km gives roughly 0.0009 degrees.
    return maxdist / kEarthRadius / kDegToRad;
}

bool nearPoints(const TLatLon &a, const TLatLon &b, double maxdist, double latLimit)
{
    return std::abs(double(a.lat) - b.lat) <= latLimit && GreatCircleDistance(a, b) < maxdist;
}

// Which end of curve meets which end of L, in the order the tests are made:
// 0 none, 1 L.first-f, 2 L.last-f, 3 L.first-l, 4 L.last-l.
int joinCase(const TCoastLine &curve, const TCoastLine &L, double maxdist, double latLimit)
{
    // An empty curve has no ends to compare. Returning 0 here also spares joinInto an empty
    // vector, from which it could not leave out a point.
    if (curve.Count() == 0 || L.Count() == 0) return 0;
    const TLatLon f = curve.GetItem(0), l = curve.GetItem(curve.Count() - 1);
    const TLatLon lf = L.GetItem(0), ll = L.GetItem(L.Count() - 1);
    // The first match wins. If both ends of L are near f, the result is 1 and L grows at its
    // front.
    if (nearPoints(lf, f, maxdist, latLimit)) return 1;
    if (nearPoints(ll, f, maxdist, latLimit)) return 2;
    if (nearPoints(lf, l, maxdist, latLimit)) return 3;
    if (nearPoints(ll, l, maxdist, latLimit)) return 4;
    return 0;
}

// Moves the points of curve into L. The points go in as a block: one by one at
// the front of a long coastline would move it once per point.
void joinInto(const TCoastLine &curve, TCoastLine &L, int how)
{
    const std::vector<TLatLon> &pts = curve.Points();
    std::vector<TLatLon> moved;
    // The end of curve that met L is left out, since L already has a point there. Take curve A B C
    // and L D E: case 1 gives C B D E, case 2 D E B C, case 3 A B D E and case 4 D E B A. The
    // curve itself is unchanged, and the caller deletes it.
    switch (how) {
    case 1: // points n-1 .. 1 before L
        moved.assign(pts.rbegin(), pts.rend() - 1);
        L.InsertFront(moved);
        break;
    case 2: // points 1 .. n-1 after L
        moved.assign(pts.begin() + 1, pts.end());
        L.Append(moved);
        break;
    case 3: // points 0 .. n-2 before L
        moved.assign(pts.begin(), pts.end() - 1);
        L.InsertFront(moved);
        break;
    case 4: // points n-2 .. 0 after L
        moved.assign(pts.rbegin() + 1, pts.rend());
        L.Append(moved);
        break;
    }
}
} // namespace

void TCurves::Cleanup()
{
    // TryToAttach with 0.1 km for every curve from the last to the first, as
    // often as something joins. The curve joined to is the last one in the
    // list whose end is near; here the candidates come from an index of the
    // ends by latitude instead of a walk through all curves, with the same
    // result: on a shoreline of tens of thousands of pieces the walk takes hours.
    const double maxdist = 0.1, latLimit = latLimitOf(maxdist);
    std::unordered_map<const TCoastLine *, size_t> order;
    // The rank of each curve at the start. Later only the relative order of two curves is
    // compared, so the numbers need no update when curves go.
    for (size_t i = 0; i < items.size(); ++i) order.emplace(items[i].get(), i);
    // Buckets of latLimit degrees of latitude by whole degrees of longitude
    // (near ends lie in neighbouring buckets); within 0.1 degrees of a pole
    // every longitude is near, so those ends share one column.
    std::unordered_multimap<qint64, TCoastLine *> ends;
    // A bucket is as high as the largest latitude difference that still counts as near, so two
    // near ends are at most one bucket apart. Rounding down also keeps the buckets around the
    // equator equally high.
    const auto latBucket = [latLimit](const TLatLon &p) { return qint64(std::floor(p.lat / latLimit)); };
    const auto lonBucket = [](const TLatLon &p) {
        // At latitude 89.9 one degree of longitude is still about 0.19 km, more than the 0.1 km
        // looked for, so outside the polar column near ends are at most one column apart.
        if (std::abs(p.lat) > 89.9f) return qint64(0);
        // The second modulo brings negative remainders into 0 to 359. Longitudes -179.8 and 180.2
        // both land in column 180, so it does not matter whether a curve has been unwrapped.
        return ((qint64(std::floor(p.lon)) % 360) + 360) % 360;
    };
    // Columns stay below 360, so with a factor of 512 no two pairs of latitude and longitude
    // bucket share a key.
    const auto key = [](qint64 lat, qint64 lon) { return lat * 512 + lon; };
    const auto bucket = [&](const TLatLon &p) { return key(latBucket(p), lonBucket(p)); };
    const auto forEnds = [](TCoastLine *c, const auto &f) {
        if (c->Count() == 0) return;
        f(c->GetItem(0));
        // A single point is first and last at once and is entered just once.
        if (c->Count() > 1) f(c->GetItem(c->Count() - 1));
    };
    const auto addEnds = [&](TCoastLine *c) { forEnds(c, [&](const TLatLon &p) { ends.emplace(bucket(p), c); }); };
    // Finds the entries through the curve's present ends, so it has to run before those ends
    // change or the curve is deleted. Otherwise the index would keep a stale pointer.
    const auto removeEnds = [&](TCoastLine *c) {
        forEnds(c, [&](const TLatLon &p) {
            auto [a, b] = ends.equal_range(bucket(p));
            for (auto it = a; it != b; ++it)
                if (it->second == c) {
                    // One entry goes per end. If both ends lie in the same bucket the curve has
                    // two entries there, and the call for the other end removes the second. The
                    // break is needed because erase invalidates the iterator.
                    ends.erase(it);
                    break;
                }
        });
    };
    for (const auto &c : items) addEnds(c.get());
    // Repeats whole passes, since a joined curve has new ends that may meet a curve already
    // passed. A pass that changes anything shortens the list, so the loop comes to an end.
    for (;;) {
        const int before = Count();
        for (int i = Count() - 1; i >= 0; --i) {
            if (i >= Count()) continue;
            TCoastLine *curve = GetItem(i);
            // A curve without at least two points cannot be drawn as a line; it leaves the index
            // first and then the list.
            if (curve->Count() <= 1) {
                removeEnds(curve);
                Delete(i);
                continue;
            }
            TCoastLine *best = nullptr;
            int bestHow = 0;
            const auto visit = [&](qint64 k) {
                auto [from, to] = ends.equal_range(k);
                for (auto it = from; it != to; ++it) {
                    TCoastLine *L = it->second;
                    // The highest rank wins, as in a walk from the end of the list. Comparing with
                    // <= also skips a curve already chosen when it turns up again under its other
                    // end.
                    if (L == curve || (best && order[L] <= order[best])) continue;
                    if (const int how = joinCase(*curve, *L, maxdist, latLimit)) {
                        best = L;
                        bestHow = how;
                    }
                }
            };
            forEnds(curve, [&](const TLatLon &p) {
                const qint64 lb = latBucket(p), ob = lonBucket(p);
                for (qint64 lat = lb - 1; lat <= lb + 1; ++lat) {
                    // Adding 360 before the modulo wraps the columns: from column 0 the left
                    // neighbour is 359. When ob is 359, 0 or 1 this loop has already visited
                    // column 0, so the polar lookup below leaves those out.
                    for (qint64 d = -1; d <= 1; ++d) visit(key(lat, (ob + d + 360) % 360));
                    // Ends at the pole are near whatever their longitude.
                    if (std::abs(p.lat) > 89.8f && ob > 1 && ob < 359) visit(key(lat, 0));
                }
            });
            if (!best) continue;
            // Both curves leave the index while their old ends are still in place; joinInto
            // changes the ends of best.
            removeEnds(best);
            removeEnds(curve);
            joinInto(*curve, *best, bestHow);
            addEnds(best);
            // Comes last because it destroys curve, whose points joinInto has just read. Curves
            // that move down by this have already been visited in this pass.
            Delete(i);
        }
        if (Count() == before) break;
    }
}

// Joins the curve at index to the last curve in the list that has an end within maxdist km, and
// returns true. The curve at index is then gone, and positions after it are no longer valid. One
// call makes at most one join.
bool TCurves::TryToAttach(int index, double maxdist)
{
    TCoastLine *curve = GetItem(index);
    if (curve->Count() == 0) return false;
    const double latLimit = latLimitOf(maxdist);
    for (int k = Count() - 1; k >= 0; --k) {
        if (k == index) continue;
        TCoastLine *L = GetItem(k);
        if (const int how = joinCase(*curve, *L, maxdist, latLimit)) {
            joinInto(*curve, *L, how);
            Delete(index);
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------ TGISLayer

namespace
{
// cos and sin of the 2^bits headings, counted from east towards north.
struct THeadingTable {
    // With 6 bits there are 64 headings of 5.625 degrees each: 0 is east, 16 north, 32 west and 48
    // south. The cosine moves the longitude, the sine the latitude.
    std::vector<double> cosv, sinv;
    explicit THeadingTable(int bits)
    {
        const int n = 1 << bits;
        cosv.resize(size_t(n));
        sinv.resize(size_t(n));
        for (int k = 0; k < n; ++k) {
            cosv[size_t(k)] = std::cos(2 * std::numbers::pi * k / n);
            sinv[size_t(k)] = std::sin(2 * std::numbers::pi * k / n);
        }
    }
};

const THeadingTable &headingTable(int bits)
{
    static const THeadingTable t6(6);
    if (bits == 6) return t6;
    // Keeps the last table of another size for each thread, so no lock is needed. The reference
    // returned holds until the same thread asks for yet another size.
    static thread_local std::unique_ptr<THeadingTable> other;
    if (!other || other->cosv.size() != size_t(1) << bits) other = std::make_unique<THeadingTable>(bits);
    return *other;
}
} // namespace

// Rebuilds a curve from a start point and pointct steps of one byte. The low bits are the heading
// and the bits above them the length minus one. With 6 heading bits and fact 100, the byte 80
// means heading 16 and length 2, so the latitude grows by 0.02 degrees. The caller must make sure
// that p holds pointct bytes and fact is not zero.
void TGISLayer::CurveFromTinyData(float lat_start, float lon_start, float fact, bool closed, int pointct,
                                  const quint8 *p, int headingresbits, int distanceresbits)
{
    Q_UNUSED(distanceresbits);
    // At most 7 heading bits leave at least one bit of the byte for the length, and the table
    // stays small.
    headingresbits = std::clamp(headingresbits, 1, 7);
    const THeadingTable &t = headingTable(headingresbits);
    const quint8 mask = quint8((1 << headingresbits) - 1);
    auto c = std::make_unique<TCoastLine>();
    // The position is summed in double and rounded to float just for storing, so rounding does not
    // build up along the curve.
    double lat = lat_start, lon = lon_start;
    c->Add({lat_start, lon_start});
    for (int i = 0; i < pointct; ++i) {
        const quint8 b = p[i];
        const int k = b & mask;
        const int length = (b >> headingresbits) + 1;
        lat += length * t.sinv[size_t(k)] / fact;
        lon += length * t.cosv[size_t(k)] / fact;
        c->Add({float(lat), float(lon)});
    }
    // An exact copy of the first point, which is what closed() tests for; the steps themselves
    // would end slightly beside it.
    if (closed) c->Add(c->GetItem(0));
    curves.Add(std::move(c));
}

std::vector<TTinyFileCurve> TGISLayer::MakeTinyFile(float fact) const
{
    // LoadTinyData decodes with 6 heading bits, so this table has to have the same size.
    const THeadingTable &t = headingTable(6);
    std::vector<TTinyFileCurve> result;
    for (int ci = 0; ci < curves.Count(); ++ci) {
        const TCoastLine *c = curves.GetItem(ci);
        if (c->Count() == 0) continue;
        TTinyFileCurve slot;
        slot.lat_start = c->GetItem(0).lat;
        slot.lon_start = c->GetItem(0).lon;
        slot.fact = fact;
        slot.closed = c->closed();
        // The position the decoder will have reached: targets are measured from
        // it, so rounding errors never add up.
        double plat = slot.lat_start, plon = slot.lon_start;
        // The repeated last point of a closed curve is not written as steps; the closed flag
        // brings it back on decoding.
        const int end = c->Count() - (slot.closed ? 1 : 0);
        // Heading and whole number of units from the position reached to point i. A target 0.03
        // degrees due north with fact 100 gives angle 90, heading 16 and distance 3. Degrees of
        // longitude are taken as equal to degrees of latitude, just as the decoder does.
        const auto quantise = [&](int i, int &heading, int &distance) {
            const double dlat = double(c->GetItem(i).lat) - plat, dlon = double(c->GetItem(i).lon) - plon;
            double angle;
            if (dlon == 0) angle = dlat > 0 ? 90 : -90;
            else angle = std::atan2(dlat, dlon) * 180 / std::numbers::pi;
            if (angle < 0) angle += 360;
            // An angle of 359 degrees rounds to 64, which the modulo turns back into heading 0.
            heading = int(std::nearbyint(angle / 360 * 64)) % 64;
            distance = int(std::nearbyint(std::sqrt(dlat * dlat + dlon * dlon) * fact));
        };
        // The length must be 1 to 4 to fit the two upper bits. The position then moves by the same
        // arithmetic as in CurveFromTinyData, so that both sides agree on where the step ends.
        const auto emitStep = [&](int length, int heading) {
            slot.points.push_back(quint8(((length - 1) << 6) | heading));
            plat += length * t.sinv[size_t(heading)] / fact;
            plon += length * t.cosv[size_t(heading)] / fact;
        };
        for (int i = 1; i < end; ++i) {
            int heading, distance;
            quantise(i, heading, distance);
            // A target less than a full step away is skipped in favour of the next one if that
            // lies in nearly the same direction, or nearly the opposite one. That means up to 4
            // headings (22.5 degrees) apart, or 28 and more (157.5 degrees). Both are measured
            // from the same position, so nothing of the way is lost.
            while (distance < 4 && i + 1 < end) {
                int h2, d2;
                quantise(i + 1, h2, d2);
                int d = std::abs(h2 - heading);
                // Headings go round in a circle: 62 and 2 differ by 60 in number, but by 4 in
                // direction.
                if (d > 32) d = 64 - d;
                if (d <= 4 || d >= 28) {
                    ++i;
                    heading = h2;
                    distance = d2;
                } else {
                    break;
                }
            }
            // A distance of 10 becomes steps of 4, 4 and 2. Stopping at 4 instead of going below
            // it leaves a last step of 1 to 4. A distance of 0 writes nothing, and the next target
            // is measured from the unchanged position.
            while (distance > 4) {
                emitStep(4, heading);
                distance -= 4;
            }
            if (distance > 0) emitStep(distance, heading);
        }
        // Fewer than three steps make no outline at this scale, so the curve is left out of the
        // result.
        if (slot.points.size() >= 3) result.push_back(std::move(slot));
    }
    return result;
}

// ------------------------------------------------------------------ layers

TGISLayer *TGisLayers::FindByName(const QString &name) const
{
    // Returns the first layer of that name, or null. The list keeps ownership.
    for (const auto &l : items)
        if (l->LayerName == name) return l.get();
    return nullptr;
}

TGISLayer *TGisLayers::InsertBeforeLast(std::unique_ptr<TGISLayer> layer)
{
    // The last layer keeps its place: after Grid, adding A and then B gives A, B, Grid. In an
    // empty list the new layer becomes the last one.
    const auto at = items.empty() ? items.end() : items.end() - 1;
    return items.insert(at, std::move(layer))->get();
}

int TGIS::MaxCurveLength() const
{
    int n = 0;
    for (int i = 0; i < FGisLayers.Count(); ++i) n = std::max(n, FGisLayers.GetLayer(i)->curves.MaxCurveLength());
    return n;
}

TGIS &GIS()
{
    // Built on the first call and deliberately kept until the process ends, as nothing deletes it.
    // The grid goes in first, so InsertBeforeLast puts later layers ahead of it.
    static TGIS *gis = [] {
        auto *g = new TGIS;
        auto grid = std::make_unique<TGISLayer>();
        grid->LayerName = QStringLiteral("Grid");
        grid->color = 0x808080;
        grid->hasgrid = true;
        grid->visible = false;
        g->Layers().InsertBeforeLast(std::move(grid));
        return g;
    }();
    return *gis;
}

// ------------------------------------------------------------------ compact form

namespace
{
// The layer header has 4 bytes for the number of curves, 16 for the name and 4 for the colour. A
// curve header has three 4-byte floats (latitude, longitude, fact), 1 byte for the closed flag and
// 4 for the number of steps.
constexpr int kHeaderSize = 24;
constexpr int kCurveHeaderSize = 17;

qint32 readInt32(const char *p)
{
    quint32 v;
    // Copied rather than read through a cast pointer: 17-byte headers and step blocks of any
    // length leave the numbers at unaligned addresses.
    std::memcpy(&v, p, 4);
    v = qFromLittleEndian(v);
    return qint32(v);
}

float readSingle(const char *p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    // The byte order is corrected on the integer, before the bits are looked at as a float.
    v = qFromLittleEndian(v);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

void appendInt32(QByteArray &out, qint32 v)
{
    const quint32 le = qToLittleEndian(quint32(v));
    out.append(reinterpret_cast<const char *>(&le), 4);
}

void appendSingle(QByteArray &out, float f)
{
    quint32 v;
    std::memcpy(&v, &f, 4);
    appendInt32(out, qint32(v));
}
} // namespace

// Writes one layer in the layout LoadTinyData reads. Blocks made by separate calls can be put one
// after the other, as the loader goes on to the end of the data.
QByteArray TinyLayerBytes(const QString &name, quint32 color, const std::vector<TTinyFileCurve> &curves)
{
    QByteArray out;
    appendInt32(out, qint32(curves.size()));
    // Cutting the name to 15 characters leaves room for at least one zero byte, without which the
    // loader rejects the layer.
    QByteArray n = name.toLatin1().left(15);
    n.append(QByteArray(16 - n.size(), '\0'));
    out.append(n);
    appendInt32(out, qint32(color));
    for (const TTinyFileCurve &c : curves) {
        appendSingle(out, c.lat_start);
        appendSingle(out, c.lon_start);
        appendSingle(out, c.fact);
        out.append(char(c.closed ? 1 : 0));
        appendInt32(out, qint32(c.points.size()));
        out.append(reinterpret_cast<const char *>(c.points.data()), qsizetype(c.points.size()));
    }
    return out;
}

// Reads layers until the bytes are used up. They are collected in a local list first, so damaged
// data leaves the map as it was. Each count is checked against the bytes that remain before
// anything is read by it.
bool TGIS::LoadTinyData(const QByteArray &data, QString *error)
{
    if (data.isEmpty()) {
        setError(error, QStringLiteral("The map data is empty"));
        return false;
    }
    if (data.size() > TGIS::MaxTinySize) {
        setError(error, QStringLiteral("The map data is larger than 64 MB"));
        return false;
    }
    const char *base = data.constData();
    const qint64 size = data.size();
    qint64 pos = 0;
    std::vector<std::unique_ptr<TGISLayer>> layers;
    // Reports pos, which moves on after a header's own fields have passed: an error in a header
    // names the byte where that header starts.
    const auto fail = [&](const QString &why) {
        setError(error, QStringLiteral("The map data is damaged at byte %1: %2").arg(pos).arg(why));
        qCWarning(lcGis) << "Map data not loaded:" << (error ? *error : why);
        return false;
    };
    while (pos < size) {
        if (size - pos < kHeaderSize) return fail(QStringLiteral("a layer header is cut short"));
        const qint32 count = readInt32(base + pos);
        const char *name = base + pos + 4;
        // The zero byte must lie within the 16 bytes of the field; its position gives the length
        // of the name.
        const void *nul = std::memchr(name, 0, 16);
        if (!nul) return fail(QStringLiteral("a layer name has no end"));
        const quint32 color = quint32(readInt32(base + pos + 20));
        if (count < 0) return fail(QStringLiteral("a negative number of curves"));
        pos += kHeaderSize;
        // A curve takes at least its 17-byte header, so 1000 curves need 17000 bytes. The product
        // is made in 64 bits because it could overflow 32.
        if (qint64(count) * kCurveHeaderSize > size - pos) return fail(QStringLiteral("more curves than bytes"));
        auto layer = std::make_unique<TGISLayer>();
        layer->LayerName = QString::fromLatin1(name, qsizetype(static_cast<const char *>(nul) - name));
        layer->color = color;
        layer->visible = true;
        for (qint32 k = 0; k < count; ++k) {
            if (size - pos < kCurveHeaderSize) return fail(QStringLiteral("a curve header is cut short"));
            const float lat = readSingle(base + pos), lon = readSingle(base + pos + 4);
            const float fact = readSingle(base + pos + 8);
            const quint8 closed = quint8(base[pos + 12]);
            const qint32 pointct = readInt32(base + pos + 13);
            if (!std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 1000 || std::abs(lon) > 1000)
                return fail(QStringLiteral("a curve starts outside the world"));
            // At least one unit per degree keeps every point finite.
            if (!std::isfinite(fact) || fact < 1 || fact > 1e6) return fail(QStringLiteral("a step size out of range"));
            if (closed > 1) return fail(QStringLiteral("a closed flag other than 0 or 1"));
            if (pointct < 0) return fail(QStringLiteral("a negative number of steps"));
            pos += kCurveHeaderSize;
            // One byte per step. CurveFromTinyData does no check of its own and depends on this
            // one.
            if (pointct > size - pos) return fail(QStringLiteral("more steps than bytes"));
            layer->CurveFromTinyData(lat, lon, fact, closed != 0, pointct,
                                     reinterpret_cast<const quint8 *>(base + pos), 6, 2);
            pos += pointct;
        }
        layers.push_back(std::move(layer));
    }
    // Each layer goes directly before the last one, so they keep the order they had in the data.
    for (auto &l : layers) FGisLayers.InsertBeforeLast(std::move(l));
    return true;
}

// ------------------------------------------------------------------ file readers

namespace
{
// A number with "." as decimal separator, all of the text; coordinates beyond
// 10000 degrees are not numbers either.
bool toCoordinate(QByteArray text, float &out)
{
    text = text.left(255).trimmed();
    double v = 0;
    const char *b = text.constData(), *e = b + text.size();
    // from_chars ignores the locale and stops at the first character that does not fit, so
    // comparing ptr with e rejects text such as 12.5x. It also accepts inf and nan, which is why
    // the value is tested for being finite. On failure out is not changed.
    const auto [ptr, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || ptr != e || text.isEmpty() || !std::isfinite(v) || std::abs(v) > 1e4) return false;
    out = float(v);
    return true;
}

// Opens a text file within the size limit; false with the reason otherwise.
bool openText(QFile &f, QString *error)
{
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, f.fileName() + QStringLiteral(": ") + f.errorString());
        return false;
    }
    if (f.size() > TGIS::MaxFileSize) {
        setError(error, f.fileName() + QStringLiteral(": larger than 512 MB"));
        return false;
    }
    return true;
}

// Reads the lines of a text reader into a new layer; the reader gets each
// trimmed line and the layer, and false from it ends the read as failed.
// Points before the first curve marker form a curve of their own; empty curves
// are dropped at the end.
struct TTextRead {
    std::unique_ptr<TGISLayer> layer = std::make_unique<TGISLayer>();
    // Points into a curve owned by layer and is null until the first marker or point arrives.
    TCoastLine *current = nullptr;
    QString why;
    int lineNo = 0;

    void newCurve() { current = layer->curves.Add(); }
    void add(TLatLon p)
    {
        if (!current) newCurve();
        current->Add(p);
    }
    bool conversionError(const QByteArray &line)
    {
        // Quotes at most 80 characters, so that a file without line breaks does not fill the
        // message. The text stays in why until readTextLayer passes it on.
        why = QStringLiteral("line %1: \"%2\" is not a coordinate").arg(lineNo).arg(QString::fromLatin1(line.left(80)));
        return false;
    }
};

// Adds the layer to gis after the last line has been read, so a file that fails halfway leaves the
// list of layers unchanged.
bool readTextLayer(TGIS &gis, const QString &filename, const QString &layername, QString *error,
                   const std::function<bool(TTextRead &, const QByteArray &)> &line)
{
    QFile f(filename);
    if (!openText(f, error)) return false;
    TTextRead r;
    r.layer->LayerName = layername;
    r.layer->color = 0x808000;
    r.layer->visible = true;
    while (!f.atEnd()) {
        ++r.lineNo;
        const QByteArray l = f.readLine().trimmed();
        if (!line(r, l)) {
            setError(error, filename + QStringLiteral(": ") + r.why);
            qCWarning(lcGis) << "Not loaded:" << filename << r.why;
            return false;
        }
    }
    // Two markers in a row, or one at the end of the file, leave a curve without points. Going
    // from the end keeps the remaining indices right.
    for (int i = r.layer->curves.Count() - 1; i >= 0; --i)
        if (r.layer->curves.GetItem(i)->Count() == 0) r.layer->curves.Delete(i);
    gis.Layers().InsertBeforeLast(std::move(r.layer));
    return true;
}
} // namespace

// Points are written as latitude, a plus sign and longitude, several to a line if need be:
// 52.5+-13.4 is latitude 52.5, longitude -13.4. The token -1 starts a new curve, and other tokens
// without a plus are passed over.
bool TGIS::LoadBDY(const QString &filename, const QString &layername, QString *error)
{
    return readTextLayer(*this, filename, layername, error, [](TTextRead &r, const QByteArray &line) {
        QByteArray text = line;
        // Text from a brace to the end of the line is cut off before the line is split.
        if (const qsizetype brace = text.indexOf('{'); brace >= 0) text.truncate(brace);
        for (const QByteArray &token : text.simplified().split(' ')) {
            if (token.isEmpty()) continue;
            if (token == "-1") {
                r.newCurve();
            } else if (const qsizetype plus = token.indexOf('+'); plus >= 0) {
                TLatLon p;
                if (!toCoordinate(token.left(plus), p.lat) || !toCoordinate(token.mid(plus + 1), p.lon))
                    return r.conversionError(token);
                r.add(p);
            }
        }
        return true;
    });
}

// One point per line, longitude before latitude with a tab between them. The line "# -b" starts a
// new curve, and other lines without a tab are ignored.
bool TGIS::LoadMapgenDAT(const QString &filename, const QString &layername, QString *error)
{
    return readTextLayer(*this, filename, layername, error, [](TTextRead &r, const QByteArray &line) {
        if (line == "# -b") {
            r.newCurve();
        } else if (const qsizetype tab = line.indexOf('\t'); tab >= 0) {
            TLatLon p;
            if (!toCoordinate(line.left(tab), p.lon) || !toCoordinate(line.mid(tab + 1), p.lat))
                return r.conversionError(line);
            r.add(p);
        }
        return true;
    });
}

// One point per line, longitude before latitude with a comma between them. END starts the next
// curve. Lines without a comma, such as the leading 1 by which Load knows the format, are ignored.
bool TGIS::LoadArcInfoDAT(const QString &filename, const QString &layername, QString *error)
{
    return readTextLayer(*this, filename, layername, error, [](TTextRead &r, const QByteArray &line) {
        if (line == "END") {
            r.newCurve();
        } else if (const qsizetype comma = line.indexOf(','); comma >= 0) {
            TLatLon p;
            if (!toCoordinate(line.left(comma), p.lon) || !toCoordinate(line.mid(comma + 1), p.lat))
                return r.conversionError(line);
            r.add(p);
        }
        return true;
    });
}

bool TGIS::LoadMapInfoMIF(const QString &filename, const QString &layername, QString *error)
{
    // Lives outside the callback because it has to last from line to line. The reference is good,
    // as readTextLayer finishes before this method returns.
    bool inRegion = false;
    return readTextLayer(*this, filename, layername, error, [&inRegion](TTextRead &r, const QByteArray &line) {
        if (!inRegion) {
            inRegion = line.toUpper().startsWith("REGION");
            return true;
        }
        const qsizetype blank = line.indexOf(' ');
        // After REGION, a line without a blank starts a new curve and the others are read as
        // longitude and latitude. Empty curves that arise this way are dropped by readTextLayer.
        if (blank < 0) {
            r.newCurve();
        } else {
            // A point whose numbers do not convert keeps 0 for them.
            TLatLon p;
            if (!toCoordinate(line.left(blank), p.lon)) p.lon = 0;
            if (!toCoordinate(line.mid(blank + 1), p.lat)) p.lat = 0;
            r.add(p);
        }
        return true;
    });
}

bool TGIS::LoadTinymap(const QString &filename, const QString &layername, QString *error)
{
    Q_UNUSED(filename);
    Q_UNUSED(layername);
    Q_UNUSED(error);
    return true;
}

// Spreads the records over four layers by their level, named layername with 1 to 4 added. The
// layers enter the list before the first record is read, so after an error they stay, holding the
// curves read up to then.
bool TGIS::LoadGSHHS_B(const QString &filename, const QString &layername, QString *error)
{
    QFile f(filename);
    if (!openText(f, error)) return false;
    // Plain pointers for filling the layers; the list owns them.
    TGISLayer *levels[4];
    for (int k = 0; k < 4; ++k) {
        auto layer = std::make_unique<TGISLayer>();
        layer->LayerName = layername + QString::number(k + 1);
        layer->color = 0x808000;
        layer->visible = true;
        levels[k] = FGisLayers.InsertBeforeLast(std::move(layer));
    }
    const auto be32 = [](const char *p) {
        quint32 v;
        std::memcpy(&v, p, 4);
        return qint32(qFromBigEndian(v));
    };
    const qint64 size = f.size();
    QString why;
    while (why.isEmpty() && !f.atEnd()) {
        const qint64 at = f.pos();
        const QByteArray header = f.read(36);
        if (header.isEmpty()) break;
        if (header.size() < 36) {
            why = QStringLiteral("a record header at byte %1 is cut short").arg(at);
            break;
        }
        const qint32 n = be32(header.constData() + 4), level = be32(header.constData() + 8);
        // Checked before reading, so a false count cannot ask for a huge buffer. A point takes 8
        // bytes, and the product is made in 64 bits.
        if (n < 0 || qint64(n) * 8 > size - f.pos()) {
            why = QStringLiteral("the record at byte %1 claims %2 points, more than the file holds").arg(at).arg(n);
            break;
        }
        // The level is used as an index below, so values outside 1 to 4 are skipped here. Seeking
        // past the points keeps the next read at the start of a header.
        if (level < 1 || level > 4 || n == 0) {
            f.seek(f.pos() + qint64(n) * 8);
            continue;
        }
        const QByteArray pts = f.read(qint64(n) * 8);
        if (pts.size() != qint64(n) * 8) {
            why = QStringLiteral("the record at byte %1 is cut short").arg(at);
            break;
        }
        auto c = std::make_unique<TCoastLine>();
        for (qint32 i = 0; i < n; ++i) {
            // Coordinates are stored in millionths of a degree, longitude first. A longitude of
            // 270000000 becomes 270 and then -90.
            double x = be32(pts.constData() + 8 * i) / 1e6;
            const double y = be32(pts.constData() + 8 * i + 4) / 1e6;
            if (x > 180) x -= 360;
            c->Add({float(y), float(x)});
        }
        // Repeats the first point, so that closed() holds for the outline. The count is not 0
        // here, as such records were skipped above.
        c->Add(c->GetItem(0));
        levels[level - 1]->curves.Add(std::move(c));
    }
    if (!why.isEmpty()) {
        setError(error, filename + QStringLiteral(": ") + why);
        qCWarning(lcGis) << "Shoreline file read in part:" << filename << why;
        return false;
    }
    return true;
}

// Chooses the reader by the extension, in upper or lower case. DAT stands for two formats, told
// apart by the first line, after which the file is closed and the reader opens it anew.
bool TGIS::Load(const QString &filename, const QString &layername, QString *error)
{
    const QString ext = QFileInfo(filename).suffix().toUpper();
    bool ok = false;
    if (ext == QLatin1String("MIF")) {
        ok = LoadMapInfoMIF(filename, layername, error);
    } else if (ext == QLatin1String("B")) {
        ok = LoadGSHHS_B(filename, layername, error);
    } else if (ext == QLatin1String("BDY")) {
        ok = LoadBDY(filename, layername, error);
    } else if (ext == QLatin1String("TINYMAP")) {
        ok = LoadTinymap(filename, layername, error);
    } else if (ext == QLatin1String("DAT")) {
        QFile f(filename);
        if (!openText(f, error)) return false;
        const QByteArray first = f.readLine().trimmed();
        f.close();
        if (first == "# -b") ok = LoadMapgenDAT(filename, layername, error);
        else if (first == "1") ok = LoadArcInfoDAT(filename, layername, error);
        else setError(error, filename + QStringLiteral(": neither a Mapgen nor an ArcInfo file"));
    } else {
        setError(error, filename + QStringLiteral(": not a map file"));
    }
    // Runs whatever the result, because LoadGSHHS_B leaves partly filled layers behind when it
    // fails. Layers loaded earlier are gone through again.
    for (int i = 0; i < FGisLayers.Count(); ++i) {
        TCurves &curves = FGisLayers.GetLayer(i)->curves;
        for (int k = 0; k < curves.Count(); ++k) curves.GetItem(k)->Wrap180();
    }
    return ok;
}

// ------------------------------------------------------------------ routines

double GreatCircleDistance(const TLatLon &a, const TLatLon &b)
{
    // Turns both points into unit vectors; their scalar product is the cosine of the angle between
    // them. From 0, 0 to 0, 90 the product is 0, the angle a quarter turn and the distance about
    // 10018 km.
    const double p1 = a.lat * kDegToRad, l1 = a.lon * kDegToRad;
    const double p2 = b.lat * kDegToRad, l2 = b.lon * kDegToRad;
    double s = std::cos(p1) * std::cos(l1) * std::cos(p2) * std::cos(l2) +
               std::cos(p1) * std::sin(l1) * std::cos(p2) * std::sin(l2) + std::sin(p1) * std::sin(p2);
    // Coordinates that are not finite give distance 0 instead of a NaN, which would make
    // comparisons fail and spread through sums.
    if (!std::isfinite(s)) return 0;
    // For nearly equal points rounding can lift the product just above 1, where acos would return
    // NaN.
    s = std::clamp(s, -1.0, 1.0);
    return std::acos(s) * kEarthRadius;
}

// Brings a longitude above -180 and up to 180: 190 becomes -170, and -180 becomes 180. One turn is
// added or taken away, so the input must lie above -540 and not beyond 540.
double LongitudeIn180(double lon)
{
    if (lon <= -180) lon += 360;
    if (lon > 180) lon -= 360;
    return lon;
}

QString CoordinateToDMS(double value, const QString &positive, const QString &negative)
{
    // Latitudes lie within 90 degrees and pass through this unchanged, so one function serves both
    // coordinates.
    const double v = LongitudeIn180(value);
    const double a = std::abs(v);
    qint64 deg = qint64(std::trunc(a));
    double rest = (a - double(deg)) * 60;
    qint64 min = qint64(std::trunc(rest));
    rest = (rest - double(min)) * 60;
    qint64 sec = qint64(std::nearbyint(rest));
    // Rounding the seconds can give 60, which is carried upwards. 12.99999 splits into 12 degrees,
    // 59 minutes and 59.96 seconds; these round to 60, and the result is 13 degrees, 0 minutes, 0
    // seconds.
    if (sec >= 60) {
        sec -= 60;
        ++min;
    }
    if (min >= 60) {
        min -= 60;
        ++deg;
    }
    return QString::number(deg) + QStringLiteral("° ") + QString::number(min) + QStringLiteral("' ") +
           QString::number(sec) + u'"' + (v > 0 ? positive : negative);
}
