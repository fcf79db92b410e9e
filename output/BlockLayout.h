#pragma once

// Filling, measuring and breaking a box's text: a layout block and a rep give the rep's
// display list, its size and, when the text does not fit, a continuation rep. All
// positions are millimetres from the box's top-left corner before its rotation.

#include "output/GraphReps.h"
#include "templates/Layout.h"

#include <utility>
#include <vector>

namespace zolt
{
class TCanvas;
class TFontFace;
}

// Measures a run: its font at three times the size on canvas (orientation 0), every
// pixel value divided by 3. Without a canvas a run with text counts 1 x 1 mm.
void CalcTextSize(TRenderListEntry &e, zolt::TCanvas *canvas, double horzdpmm, double vertdpmm,
                  bool RemoveEmptyLines, bool IsSuperscript, bool IsSubscript);

// Fills list with the runs of contents for rep: item texts, loops with their prefix,
// separator and suffix, split lines, prefixes and postfixes, each run measured. Runs
// are not placed. canvas may be nullptr.
void BuildDisplayList(const TRenderContents &contents, zolt::TCanvas *canvas, TRep *rep,
                      bool RemoveEmptyLines, TRenderList &list, double horzdpmm, double vertdpmm);

// True when the path, asked of a person box of the plain kind, reads nothing but the
// person's record (names, sex, the date and place of the primary birth, baptism, death
// or burial) or is a literal: its value depends neither on the layout's state nor on
// caches that are not thread-safe, so it can be asked on several threads at once.
bool PathReadsOnlyRecord(const QString &path);

// A display list built ahead on a worker thread: its runs are there, their sizes are
// taken on the layout thread (the font measurer is not thread-safe), in the order the
// one-thread build takes them, unless the worker could measure them (TAheadMeasure).
struct TPrebuiltList {
    struct Sizing {
        TRenderListEntry *entry;
        TRenderListEntry *spaceof; // the run whose blank width this one takes, or nullptr
        bool removeEmptyLines, superscript, subscript;
    };
    std::unique_ptr<TRenderList> list;
    std::vector<Sizing> sizing;
    // Laid out ahead as well (CalcAhead): the list went to the rep, which has its size;
    // dx is Calc's computed width, overflow the runs for a continuation (or nullptr).
    bool laidOut = false;
    double maxdx = 0, maxdy = 0, dx = 0;
    std::unique_ptr<TRenderList> overflow;
};
// What workers need to measure the runs of lists built ahead themselves: the canvas's
// resolution and the faces of the fonts the contents name, looked up on the layout
// thread. A run whose font is not here, or whose text needs glyphs the faces have not
// filled yet, is left to the layout thread.
struct TAheadMeasure {
    bool canvas = false; // runs are measured on a canvas (else each counts 1 x 1 mm)
    double dpiY = 96, horzdpmm = 1, vertdpmm = 1;
    struct Font {
        QString family;
        TFontStyles style;
        const zolt::TFontFace *face;
    };
    std::vector<Font> fonts;
    // The fonts of every item of contents, their prefixes and postfixes; call on the
    // layout thread, once per contents.
    void AddFontsOf(const TRenderContents &contents);
};
// The measure for the boxes' contents on canvas (nullptr: none), made on the layout thread.
TAheadMeasure MakeAheadMeasure(zolt::TCanvas *canvas, double horzdpmm, double vertdpmm,
                               const std::vector<const TRep *> &reps);
// True when every item of contents reads only the record (see PathReadsOnlyRecord),
// without loops or conditional fonts: its lists for plain person boxes can be built ahead.
bool CanBuildAhead(const TRenderContents &contents);
// CanBuildAhead remembered per contents: the boxes of a chart share a few contents.
class TBuildAheadCheck
{
public:
    bool operator()(const TRenderContents *contents);

private:
    std::vector<std::pair<const TRenderContents *, bool>> known;
};
// Builds the list of a plain person box for contents that CanBuildAhead; any thread.
// False (and out empty) when the box needs the layout thread after all (a picture).
// With measure, the runs it can measure are measured here; the others are left in
// out.sizing.
bool BuildDisplayListAhead(const TRenderContents &contents, TRep *rep, bool RemoveEmptyLines,
                           TPrebuiltList &out, const TAheadMeasure *measure = nullptr);

// The line breaker: places the runs within maxdxmm (word wrap, tabs, indent) and moves
// the runs from the first one that does not fit into maxdymm to the front of
// overflowlist, or frees them when overflowlist is nullptr. A negative maxdxmm leaves
// the runs where they are.
// splitHere: false on a worker, where a run too long for its line cannot be split (its
// faces are the layout thread's); the call then stops at it and answers false, having
// changed nothing but the runs' positions.
bool CalcNewlines(const TRenderContents &contents, TRenderList &list, TRenderList *overflowlist, zolt::TCanvas *canvas,
                  double indentmm, double maxdxmm, double maxdymm, double horzdpmm, bool splitHere = true);

// Horizontal alignment of right and centred line parts, common baselines with super-
// and subscript offsets, then the paddings of rep's frame.
void CalcAlignment(const TRenderContents &contents, TRenderList &list, TLayoutRep *rep);

// Breaks rep's laid-out list again into its present size, within its frame's paddings,
// and aligns it: for a box given a size other than its own (a row or ring of equal
// boxes, a header as wide as the sheet). What does not fit is dropped.
void Reflow(const TRenderContents &contents, TLayoutRep *rep, zolt::TCanvas *canvas, double horzdpmm);

// Builds rep's display list afresh (a continuation re-breaks its own), breaks it into
// maxdx x maxdy (box with paddings; 0 is no limit), makes a continuation for what does
// not fit and sets rep's size. dx, dy: the computed size; forcedx >= 0 replaces the
// width. The first line is always kept, so that every continuation advances. prebuilt:
// the rep's list built ahead (taken over), or nullptr.
void Calc(const TRenderContents &contents, zolt::TCanvas *canvas, double horzdpmm, double vertdpmm,
          TLayoutRep *Rep, bool RemoveEmptyLines, double maxdx, double maxdy, double &dx, double &dy,
          double forcedx = -1, TPrebuiltList *prebuilt = nullptr);
// Calc of a list built ahead with every run measured, on the worker that built it: the
// list goes to Rep with its lines, size (width forcedx) and alignment, the runs that do
// not fit to prebuilt.overflow for the layout thread to make the continuation of.
// False, with Rep unchanged, where only the layout thread can do it (a run to split,
// frames chosen by condition, runs still to measure).
bool CalcAhead(const TRenderContents &contents, zolt::TCanvas *canvas, double horzdpmm, double vertdpmm,
               TLayoutRep *Rep, double maxdx, double maxdy, double forcedx, TPrebuiltList &prebuilt);

// Builds and breaks a list into rep's present size when it has none; what does not fit
// is dropped.
void NeedDisplayList(const TRenderContents &contents, zolt::TCanvas *canvas, double horzdpmm,
                     double vertdpmm, double zoom, TLayoutRep *Rep, bool RemoveEmptyLines);

// The item whose run lies under the page point (millimetres), or nullptr.
TRenderContent *ContentsAt(const TRenderContents &contents, double px, double py, TLayoutRep *rep);

// The loop expansion of one item's path: each "[ALL]" becomes the current cycle of its
// level. Exposed for tests.
struct TBuildListLoop {
    int startitem = 0;
    int cycle = 1;
    int count = 0;
    QString infostr;
    TRenderLoopStyle loopstyle;
    bool loophasoutput = false;
};
struct TBuildListLoops {
    static constexpr int MaxDepth = 8;
    int depth = 0;
    TBuildListLoop stack[MaxDepth];
};
QString ExpandAllLoops(const TRenderContents &contents, int itemindex, const QString &infostr,
                       TRep *rep, TBuildListLoops &loops);
