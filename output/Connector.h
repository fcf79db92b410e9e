#pragma once

// Connector lines of charts: a line between two boxes (persons or families), routed
// in one of the line styles of the layout, coloured by the relation it shows, with
// rounded corners, and interrupted by two numbered circles when it joins boxes that
// are not in neighbouring generations (a cross-link). Millimetres on the page, x to
// the right, y down.

#include "output/Canvas.h"
#include "output/GraphReps.h"

#include <QString>
#include <vector>

class QIODevice;
namespace zolt
{
class TPrintPDF;
}

ZOLT_COUNTED_NAME(TConnectorRep)

struct tdoublepoint {
    double x = 0, y = 0;
};

// One point of a route.
struct TConnectorPoint {
    double x = 0, y = 0;
    bool xrefstart = false; // the line stops here in the start circle of a cross-link
    bool xrefend = false;   // end circle of a cross-link, where the line resumes
    bool isarc = false;     // the segment arriving here is an arc of a fan chart
    double arccenterx = 0, arccentery = 0;
};
using TConnectorPointList = std::vector<TConnectorPoint>;

// A line between two boxes. Its layout block stays nil (a connector has no text); its
// line style is `style`. posx, posy, dx, dy: the bounding box of the route.
class TConnectorRep : public TLayoutRep
{
public:
    // Joins itself to the connector lists of the person and family reps at its ends.
    TConnectorRep(TRenderConnector *ARenderConnector, TLayoutRep *ARep1,
                  TConnectorHotspot AHotspot1, double Axoff1, double Ayoff1, TLayoutRep *ARep2,
                  TConnectorHotspot AHotspot2, double Axoff2, double Ayoff2,
                  TConnectorLinkType Alinktype);
    TConnectorRep(TRenderConnector *ARenderConnector, TLayoutRep *ARep1,
                  TConnectorHotspot AHotspot1, TLayoutRep *ARep2, TConnectorHotspot AHotspot2,
                  TConnectorLinkType Alinktype);

    QString GetInfo(const QString &, TRepList *) override { return {}; }
    int GetInfoCount(const QString &) override { return 0; }
    void PerformMethod(TParserTree *) override {}

    // Only a cross-link can be hit: within 2 mm of one of its circles. The page is not
    // compared.
    bool PtInRep(int _page, double x, double y) const override;
    // The same, for the start circles only.
    bool PtInXrefStart(int _page, double x, double y) const;
    // Least and greatest x of the route; 1e30 and -1e30 without one.
    double minx() const;
    double maxx() const;

    TRenderConnector *style;
    TConnectorLinkType linktype;
    bool unusual = false;
    TLayoutRep *rep1, *rep2;
    zolt::TColor color = 0;
    TConnectorHotspot hotspot1, hotspot2;
    void *routerblock = nullptr; // the router's channel
    double hinty = 0, hinty2 = 0;
    double xoff1 = 0, yoff1 = 0, xoff2 = 0, yoff2 = 0;
    TConnectorPointList pointlist;
    QString infostr;

private:
    bool nearCircle(double x, double y, bool startsOnly) const;
    zolt::TInstanceCounter<zolt::counted_name::TConnectorRep> connCounter_;
};

int LiveConnectorCount();

namespace zolt
{

// The page position of a hotspot of a (rotated) box; a value outside the nine gives
// the box's first corner (posx, posy).
tdoublepoint HotspotPoint(const TLayoutRep &rep, TConnectorHotspot hotspot);
double PointDistance(tdoublepoint a, tdoublepoint b);
// The direction from a to b with y pointing up, 0 .. 2 pi.
double PointDirection(tdoublepoint a, tdoublepoint b);
// atan2 in (-pi, pi]; 0 for the zero vector.
double VectorAngle(double x, double y);

// Link queries over the connectors of a person rep.
bool HasSeveralParentLinks(const TIndiRep *rep);
bool HasSeveralPartnerLinks(const TIndiRep *rep);
bool SharePartnerFamily(const TIndiRep *a, const TIndiRep *b);
// The place of a box in its output list (its generation row); -1 without one. Rows hold
// thousands of boxes: number them once per layout with NumberRepPositions, and the
// answer comes at once. A stale number is noticed and the list searched instead.
int RepPosition(const TLayoutRep *rep);
void NumberRepPositions(const TRepList &list);
void ForgetRepPositions();

// Decides whether the connector is a cross-link, numbering it with crosslinkcount.
void CheckCrosslinks(const TRenderConnector &style, TConnectorRep &rep, int &crosslinkcount);
// The route, bounding box, page and colour of the connector. arccenter: the fan's centre
// for fan lines.
void Calc(const TRenderConnector &style, TConnectorRep &rep, double arccenterx = 0,
          double arccentery = 0);
// The rounded corner at pt: radius (0 for a straight joint), the fillet's centre and
// where the incoming segment stops and the outgoing one starts.
void CalcArcEnds(const TRenderConnector &style, tdoublepoint prevpt, tdoublepoint pt,
                 tdoublepoint nextpt, double &radius, tdoublepoint &arccenter,
                 tdoublepoint &prevstop, tdoublepoint &nextstart);

// What the renderers draw of a route, in order: straight segments, corners and the
// circles of a cross-link. All points are finite.
struct TConnectorStep {
    enum Kind { Segment, Corner, Circle } kind;
    tdoublepoint a, b;   // Segment: from, to; Corner: prevstop, nextstart
    tdoublepoint pt;     // Corner: the corner point; Circle: the centre
    tdoublepoint center; // Corner: the fillet's centre
    double radius = 0;   // Corner
    double angle = 0;    // Circle: direction of the arrow tip (page, y down)
};
// The part of a sheet a renderer draws, in millimetres; what lies wholly outside it is
// left out.
struct TConnectorClip {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// With a clip, only the steps that meet it; the steps given are the same as those of
// the whole walk.
std::vector<TConnectorStep> WalkRoute(const TRenderConnector &style, const TConnectorRep &rep,
                                      const TConnectorClip *clip = nullptr);

void Render(const TRenderConnector &style, TCanvas &canvas, double horzdpmm, double vertdpmm,
            double zoom, double offx, double offy, TConnectorRep &rep, bool RemoveEmptyLines,
            bool showselection, bool hidecircle);
// piece: the part of the sheet the page shows (a page of a chart cut onto paper); only
// the pieces of the line on it are written, so that a line across the whole sheet
// costs each page only what lies on it.
void RenderPDF(const TRenderConnector &style, TPrintPDF &pdf, TConnectorRep &rep,
               bool RemoveEmptyLines, const TConnectorClip *piece = nullptr);
void RenderSVG(const TRenderConnector &style, QIODevice &outstream, TConnectorRep &rep);

// The lines of many connectors as they are drawn, each piece once: straight steps of
// one colour and width on one horizontal or vertical line are joined where they
// overlap or touch, and equal steps are kept once, so that a family's line to many
// children is one line. In the order the connectors first draw them; rep gives the
// colour, the width and a circle's number.
struct TLinePiece {
    TConnectorStep step;
    const TConnectorRep *rep = nullptr;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the box of its points
};
std::vector<TLinePiece> JoinConnectorSteps(const std::vector<const TConnectorRep *> &reps);
// Whether what the piece draws may meet the clip.
bool PieceMeets(const TLinePiece &piece, const TConnectorClip &clip);
// One piece, a straight one cut to the clip (the part of the sheet a page shows).
void RenderPDF(const TLinePiece &piece, TPrintPDF &pdf, const TConnectorClip &clip);

} // namespace zolt
