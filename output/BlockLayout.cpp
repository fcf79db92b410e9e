/*
 * Builds the text runs of a box from its content items, places them in lines and finds the item
 * under a point. A list is first built with a size for each run, then CalcNewlines sets positions
 * and cuts off what does not fit, and CalcAlignment shifts the lines, levels the baselines and
 * adds the paddings. Calc takes a box through these steps in one go. BuildDisplayListAhead and
 * CalcAhead do as much as they can beforehand and return false where they must leave the work to
 * Calc, which accepts their half-finished list. Positions and sizes of runs are in millimetres,
 * from the box's upper left corner once aligned.
 */
#include "output/BlockLayout.h"

#include "output/Canvas.h"
#include "templates/LayoutText.h"

#include <QHash>
#include <QtGlobal>
#include <algorithm>
#include <climits>
#include <cmath>

using zolt::TCanvas;
using zolt::TFontFace;
using zolt::TFontMetrics;

namespace
{

// In mm: with a limit of 50, a run ending at 50.15 stays on its line, one ending at 50.25 is
// wrapped or split.
constexpr double kWidthTolerance = 0.2;
// A run whose lower edge passes the height limit by no more than this still counts as fitting.
constexpr double kHeightTolerance = 0.2;
// Below this X the line counts as empty, so a run wider than its right tab is not sent to a new
// line for nothing.
constexpr double kRightTabTolerance = 0.01;
// A picture clipped to this height or less no longer counts as fitting.
constexpr double kPictureTolerance = 0.1;

// A resolution of 0 is read as 1, since the callers divide by it.
double orOne(double v) { return v == 0 ? 1 : v; }

struct Paddings {
    double left = 0, right = 0, top = 0, bottom = 0;
};
// Room kept between a drawn border and the text beyond the border's own width: glyphs
// reach a little past their advances, and text touching a border reads badly.
constexpr double kBorderClearance = 0.2; // mm

// The room between the box's edge and its text: the paddings, but never less than a
// drawn border takes (its line is centred on the edge) with its clearance.
Paddings paddingsOf(const TRenderFrame *f)
{
    if (!f) return {};
    // The line width is in tenths of a millimetre: a width of 5 needs 0.5 + 0.2 = 0.7 mm, so a
    // padding of 0.4 becomes 0.7 while one of 2 stays.
    const double least = f->line ? std::max(0.0, double(f->linewidth)) / 10 + kBorderClearance : 0;
    return {std::max(least, double(f->FPaddingLeft)), std::max(least, double(f->FPaddingRight)),
            std::max(least, double(f->FPaddingTop)), std::max(least, double(f->FPaddingBottom))};
}

// Gives the box its laid-out lines and the size they take with the paddings; a forced
// width stands. dx and dy: the size of the lines with the paddings.
void giveLaidOutList(TLayoutRep *Rep, std::unique_ptr<TRenderList> list, const Paddings &pad,
                     double forcedx, double &dx, double &dy)
{
    for (int i = 0; i < list->Count(); ++i) {
        const TRenderListEntry *e = list->GetItem(i);
        // A run without width does not widen the box, but its height counts below, so a blank line
        // that kept its height still takes room.
        if (e->wmm > 0) dx = std::max<double>(dx, e->xmm + e->wmm);
        dy = std::max<double>(dy, e->ymm + e->hmm);
    }
    // Without any extent the paddings are left out too, and an empty box stays 0 by 0.
    if (dx != 0 || dy != 0) {
        dx += pad.left + pad.right;
        dy += pad.top + pad.bottom;
    }
    // A negative forcedx means no forced width. The caller's dx keeps the natural width even when
    // the box takes the forced one.
    Rep->dx = forcedx >= 0 ? forcedx : dx;
    Rep->dy = dy;
    Rep->displaylist = std::move(list);
}

// The item a run came from, or nullptr when its idx lies outside the contents; CalcNewlines then
// takes left alignment and no tab.
const TRenderContent *itemAt(const TRenderContents &contents, int idx)
{
    return idx >= 0 && idx < contents.Count() ? contents.GetItem(idx) : nullptr;
}

// Cuts blanks and control characters up to code 32 from both ends; a no-break space (code 160)
// stays.
QString trimControls(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a].unicode() <= 32) ++a;
    while (b > a && s[b - 1].unicode() <= 32) --b;
    return s.mid(a, b - a);
}

// Item expressions are parsed once: each distinct text keeps its slot of one cache.
QString evaluateItem(TRep *rep, const QString &expression)
{
    // Both tables are shared by all calls and have no lock, so expressions have to be evaluated on
    // one thread. PathReadsOnlyRecord refuses them for that reason among others.
    static TConditionCache cache;
    static QHash<QString, int> slotOf;
    auto it = slotOf.constFind(expression);
    // The table's size before the insertion is the next free slot: 0 for the first text, 1 for the
    // second.
    if (it == slotOf.cend()) it = slotOf.insert(expression, int(slotOf.size()));
    return cache.Evaluate(*it, expression, rep);
}

// The text of one item for rep, its path already expanded.
QString contentItemText(const TRenderContent &item, const QString &path, TRep *rep)
{
    // Every box shares the path: it is copied only when it changes, as threads counting
    // references to one text slow each other down.
    QString withNewline;
    if (item.newline && !path.contains(u"<NEWLINE>")) withNewline = path + QStringLiteral("<NEWLINE>");
    const QString &s = withNewline.isNull() ? path : withNewline;
    if (s.isEmpty()) return {};
    // Drops the leading quote and equals sign and the closing quote: "=A" with its quotes has 4
    // characters, and mid(2, 1) leaves A.
    if (s.startsWith(u"\"=")) return evaluateItem(rep, s.mid(2, s.size() - 3));
    if (s.startsWith(u'"')) return s.mid(1, s.size() - 2);
    return rep ? trimControls(rep->GetInfo(s, rep->parentlist)) : QString();
}

// The item's path as contentItemText asks it.
QString itemPath(const TRenderContent &item)
{
    // An item that is only a line break gives "<NEWLINE>", which PathReadsOnlyRecord accepts;
    // "BIRT.DATE" on a line break item becomes "BIRT.DATE<NEWLINE>", which it refuses.
    QString s = item.infostr;
    if (item.newline && !s.contains(u"<NEWLINE>")) s += u"<NEWLINE>";
    return s;
}

// Splits at the first CR (a LF right after it goes too); a lone LF does not split.
QString splitFirstLine(QString &rest)
{
    // From "a", CR, LF, "b" this returns "a" and leaves "b". A text ending in CR leaves nothing,
    // so the caller's loop adds no empty last line.
    const qsizetype p = rest.indexOf(u'\r');
    if (p < 0) {
        QString line = rest;
        rest.clear();
        return line;
    }
    QString line = rest.left(p);
    rest = rest.mid(p + 1 < rest.size() && rest[p + 1] == u'\n' ? p + 2 : p + 1);
    return line;
}

bool isSuper(const TRenderFont *f) { return f && f->script == superscript; }
bool isSub(const TRenderFont *f) { return f && f->script == subscript; }

const TFontFace *faceOf(const TRenderListEntry &e)
{
    // Only bold and italic select a face. AddFontsOf masks the style the same way, so that both
    // find the same one.
    return TFontMetrics::instance().face(e.f_name, e.f_style & (zolt::fsBold | zolt::fsItalic));
}

// Width of a text at a point size in the canvas's pixels.
double textPixels(TCanvas *canvas, const TFontFace *face, const TRenderListEntry &e, QStringView s)
{
    if (!canvas || !face) return 0;
    return face->textWidth(s, e.f_size * canvas->dpiY() / 72.0);
}

} // namespace

namespace
{
// The sizes of a run from its face (nullptr: none found) on a canvas of resolution
// dpiY, or without a canvas; width(text, px, out) measures. False when width could not.
template <typename Width>
bool sizeRun(TRenderListEntry &e, bool canvas, const TFontFace *face, double dpiY, double horzdpmm,
             double vertdpmm, bool RemoveEmptyLines, bool IsSuperscript, bool IsSubscript, Width &&width)
{
    horzdpmm = orOne(horzdpmm);
    vertdpmm = orOne(vertdpmm);
    // Without a canvas or face a text counts as 1 by 1 and an empty run as 0 by 0, which still
    // lets lines be formed.
    double w = e.s.isEmpty() ? 0 : 1, h = w, ascent = 0, space = 0;
    bool measured = false;
    if (canvas && face) {
        // Three times the size, for precision independent of the pixel grid.
        const double px = 3.0 * e.f_size * dpiY / 72.0;
        double tw = 0, sw = 0;
        // Leaves before anything is written to e, so a run that could not be measured can still be
        // sized in full later.
        if (!width(QStringView(e.s), px, tw) || !width(QStringView(u" "), px, sw)) return false;
        // For 12 points at 96 dpi px is 48; a measured width of 150 is 50 real pixels, or 12.5 mm
        // at 4 pixels per mm.
        w = tw / 3 / horzdpmm;
        h = face->textHeight(px) / 3 / vertdpmm;
        ascent = face->ascent() * px / face->unitsPerEm() / 3;
        space = sw / 3 / horzdpmm;
        measured = true;
    }
    e.wmm = float(w);
    e.hmm = float(h);
    e.wmm_space = float(space);
    e.baselinemm = float(measured ? ascent / vertdpmm : 0);
    // The offset is added to y, which grows downwards: a superscript 4 mm high rises by 1.4 mm,
    // while a subscript sinks by its own ascent, so that its top meets the line's baseline.
    if (IsSuperscript)
        e.baselineoffsetmm = float(-0.35 * e.hmm);
    else if (IsSubscript)
        e.baselineoffsetmm = float(ascent / vertdpmm);
    else
        e.baselineoffsetmm = 0;
    // With no height, the empty run adds nothing to y at the next break, and its line vanishes.
    // The entry itself stays in the list.
    if (e.newline && e.wmm == 0 && RemoveEmptyLines) e.hmm = 0;
    return true;
}
} // namespace

void CalcTextSize(TRenderListEntry &e, TCanvas *canvas, double horzdpmm, double vertdpmm,
                  bool RemoveEmptyLines, bool IsSuperscript, bool IsSubscript)
{
    const TFontFace *face = canvas ? faceOf(e) : nullptr;
    // The result needs no check, as this width function cannot fail.
    sizeRun(e, canvas != nullptr, face, canvas ? canvas->dpiY() : 0, horzdpmm, vertdpmm, RemoveEmptyLines,
            IsSuperscript, IsSubscript, [face](QStringView text, double px, double &out) {
                out = face->textWidth(text, px);
                return true;
            });
}

// Looks up the faces the contents of reps may need, so that TSizer can later measure from this
// list without asking TFontMetrics for a face. Contents shared by several reps are gathered once.
TAheadMeasure MakeAheadMeasure(TCanvas *canvas, double horzdpmm, double vertdpmm, const std::vector<const TRep *> &reps)
{
    TAheadMeasure m;
    m.canvas = canvas != nullptr;
    m.dpiY = canvas ? canvas->dpiY() : 0;
    m.horzdpmm = horzdpmm;
    m.vertdpmm = vertdpmm;
    std::vector<const TRenderContents *> seen;
    for (const TRep *r : reps)
        if (r->contents && std::find(seen.cbegin(), seen.cend(), r->contents) == seen.cend()) {
            seen.push_back(r->contents);
            m.AddFontsOf(*r->contents);
        }
    return m;
}

// Gathers the faces of basic fonts and of prefixes and postfixes with a font of their own.
// Conditional fonts are left out, as CanBuildAhead refuses contents that have them. A font missing
// here only means that its runs wait for the layout thread.
void TAheadMeasure::AddFontsOf(const TRenderContents &contents)
{
    auto add = [this](const QString &family, TFontStyles style) {
        style &= zolt::fsBold | zolt::fsItalic;
        for (const Font &f : fonts)
            if (f.style == style && f.family == family) return;
        fonts.push_back({family, style, TFontMetrics::instance().face(family, style)});
    };
    const TRenderListEntry plain; // the font of a run without one
    add(plain.f_name, plain.f_style);
    for (int i = 0; i < contents.Count(); ++i) {
        const TRenderContent &item = *contents.GetItem(i);
        const TRenderFont *font = item.basicfont.get();
        if (!font) continue;
        TRenderListEntry e;
        font->AssignToRenderListEntry(&e);
        add(e.f_name, e.f_style);
        // A prefix or postfix takes the item's style and changes only the family, just as ownFont
        // does when it copies a run.
        if (!item.prefix.fontname.isEmpty()) add(item.prefix.fontname, e.f_style);
        if (!item.postfix.fontname.isEmpty()) add(item.postfix.fontname, e.f_style);
    }
}

// Replaces each "[ALL]" by the element its loop stands at, opening loops not yet open.
// "A[ALL].B[ALL].C" becomes "A[1].B[1].C" on first sight, and levels 1 and 2 keep "A[ALL]." and
// "B[ALL]." as their paths.
QString ExpandAllLoops(const TRenderContents &contents, int itemindex, const QString &infostr,
                       TRep *rep, TBuildListLoops &loops)
{
    static const QString all = QStringLiteral("[ALL]");
    QString s = infostr;
    int level = 1;
    qsizetype start = 0;
    for (qsizetype p = s.indexOf(all); p >= 0; p = s.indexOf(all, start)) {
        if (level > TBuildListLoops::MaxDepth) {
            // Deeper levels than the loop state holds read their first element.
            s.replace(p, all.size(), QStringLiteral("[1]"));
            start = p + 3;
            ++level;
            continue;
        }
        TBuildListLoop &L = loops.stack[level - 1];
        // A level already open keeps its count and cycle; only a level seen for the first time is
        // set up, with this item as its start.
        if (loops.depth < level) {
            loops.depth = level;
            L.startitem = itemindex;
            // The piece keeps its "[ALL]" and the character after it, because buildDisplayList
            // joins these pieces and compares them with the unexpanded path of the next item.
            L.infostr = s.mid(start, p + all.size() + 1 - start);
            // Outer levels are already replaced in s, so an inner loop is counted for the outer
            // loop's current element.
            L.count = rep ? rep->GetInfoCount(s) : 0;
            L.cycle = 1;
            L.loophasoutput = false;
            L.loopstyle = contents.GetLoopStyle(itemindex, level);
        }
        const QString n = u'[' + QString::number(L.cycle) + u']';
        s.replace(p, all.size(), n);
        // Also steps over the character after the bracket, so the next level's piece begins behind
        // the dot.
        start = p + n.size() + 1;
        ++level;
    }
    return s;
}

// Accepts only paths from a fixed list: quoted texts, names, sex, and an event with a date part,
// place or quoted text. "BIRT.YEAR" passes; "BIRT" alone, "BIRT[2].DATE" and expressions do not.
bool PathReadsOnlyRecord(const QString &s)
{
    if (s.isEmpty() || s == u"<NEWLINE>") return true;
    // Tested before the dot is looked for, so a dot inside a quoted text does not cut it.
    if (s.startsWith(u'"')) return !s.startsWith(u"\"=") && s.size() >= 2 && s.endsWith(u'"');
    const qsizetype dot = s.indexOf(u'.');
    const QStringView head = dot < 0 ? QStringView(s) : QStringView(s).left(dot);
    const QStringView rest = dot < 0 ? QStringView() : QStringView(s).mid(dot + 1);
    if (head == u"LASTNAME" || head == u"FIRSTNAMES" || head == u"SEX") return rest.isEmpty();
    static constexpr QStringView events[] = {u"BIRT", u"CHR", u"BAPM", u"DEAT", u"BURI", u"CREM"};
    if (std::find(std::begin(events), std::end(events), head) == std::end(events)) return false;
    if (rest.startsWith(u'"'))
        return !rest.startsWith(u"\"=") && rest.size() >= 2 && rest.endsWith(u'"');
    return rest == u"DATE" || rest == u"YEAR" || rest == u"MONTH" || rest == u"DAY" || rest == u"LOCATION";
}

// One unsuitable item refuses the whole contents, as a list is built ahead entirely or not at all.
// Empty contents pass.
bool CanBuildAhead(const TRenderContents &contents)
{
    for (int i = 0; i < contents.Count(); ++i) {
        const TRenderContent &item = *contents.GetItem(i);
        if (item.conditionalfonts || item.infostr.contains(u"[ALL]") || !PathReadsOnlyRecord(itemPath(item)))
            return false;
    }
    return true;
}

// Answers are remembered by address, so a check holds only while the contents it has seen stay
// alive and unchanged.
bool TBuildAheadCheck::operator()(const TRenderContents *contents)
{
    for (const auto &[c, can] : known)
        if (c == contents) return can;
    known.emplace_back(contents, CanBuildAhead(*contents));
    return known.back().second;
}

namespace
{
// Where the runs of BuildDisplayList are measured: on the spot, or (ahead) recorded
// for the layout thread. failed: the list needs the layout thread.
struct TSizer {
    TCanvas *canvas = nullptr;
    double horzdpmm = 1, vertdpmm = 1;
    // When set, runs are not measured through canvas: sizeHere measures them, or they are noted in
    // its sizing list for Calc.
    TPrebuiltList *ahead = nullptr;
    const TAheadMeasure *measure = nullptr; // with ahead: the runs it can measure are measured here
    bool failed = false;
    // Measures e here from the faces of measure; false when it is left to the layout thread.
    bool sizeHere(TRenderListEntry &e, bool removeEmptyLines, bool sup, bool sub, TRenderListEntry *spaceof)
    {
        if (!measure) return false;
        // A run taking its blank from one left to the layout thread waits for it there.
        if (spaceof)
            for (const TPrebuiltList::Sizing &z : ahead->sizing)
                if (z.entry == spaceof) return false;
        const TFontFace *face = nullptr;
        if (measure->canvas) {
            const TFontStyles style = e.f_style & (zolt::fsBold | zolt::fsItalic);
            const TAheadMeasure::Font *font = nullptr;
            for (const TAheadMeasure::Font &f : measure->fonts)
                if (f.style == style && f.family == e.f_name) {
                    font = &f;
                    break;
                }
            // A font that was not gathered sends the run to the layout thread. A gathered font
            // whose face is nullptr goes on instead and gets sizeRun's fallback size, as it would
            // in CalcTextSize.
            if (!font) return false;
            face = font->face;
        }
        // peekTextWidth may be unable to give a width; sizeRun then leaves the run untouched and
        // it is recorded.
        if (!sizeRun(e, measure->canvas, face, measure->dpiY, measure->horzdpmm, measure->vertdpmm,
                     removeEmptyLines, sup, sub, [face](QStringView text, double px, double &out) {
                         return face->peekTextWidth(text, px, out);
                     }))
            return false;
        if (spaceof) e.wmm_space = spaceof->wmm_space;
        return true;
    }
    void size(TRenderListEntry &e, bool removeEmptyLines, bool sup, bool sub, TRenderListEntry *spaceof = nullptr)
    {
        if (ahead) {
            // The recorded pointers outlast this call because the runs live on the heap: joining
            // the list changes their owner, not their address.
            if (!sizeHere(e, removeEmptyLines, sup, sub, spaceof))
                ahead->sizing.push_back({&e, spaceof, removeEmptyLines, sup, sub});
            return;
        }
        CalcTextSize(e, canvas, horzdpmm, vertdpmm, removeEmptyLines, sup, sub);
        // A prefix or postfix in its own font is followed by the blank of the item's font, so the
        // spacing after it does not depend on the affix.
        if (spaceof) e.wmm_space = spaceof->wmm_space;
    }
};

void buildDisplayList(const TRenderContents &contents, TRep *rep, bool RemoveEmptyLines, TRenderList &list,
                      TSizer &sizer);
} // namespace

void BuildDisplayList(const TRenderContents &contents, TCanvas *canvas, TRep *rep,
                      bool RemoveEmptyLines, TRenderList &list, double horzdpmm, double vertdpmm)
{
    TSizer sizer;
    sizer.canvas = canvas;
    sizer.horzdpmm = horzdpmm;
    sizer.vertdpmm = vertdpmm;
    buildDisplayList(contents, rep, RemoveEmptyLines, list, sizer);
}

// On false out holds neither list nor sizes, and Calc given it builds the list itself. On true
// some runs may still lack their size; CalcAhead refuses such a list and Calc completes it.
bool BuildDisplayListAhead(const TRenderContents &contents, TRep *rep, bool RemoveEmptyLines,
                           TPrebuiltList &out, const TAheadMeasure *measure)
{
    out.list = std::make_unique<TRenderList>();
    out.sizing.clear();
    if (!measure) out.sizing.reserve(size_t(contents.Count()) + 2); // a run per item, mostly
    TSizer sizer;
    sizer.ahead = &out;
    sizer.measure = measure;
    buildDisplayList(contents, rep, RemoveEmptyLines, *out.list, sizer);
    if (!sizer.failed) return true;
    out.list.reset();
    out.sizing.clear();
    return false;
}

namespace
{
// Walks the items with an index that jumps back for loops. If items 2 and 3 begin with "A[ALL]."
// and the count is 3, they are passed three times, with cycle 1, 2 and 3. A loop with count 0 is
// still passed once, as its end is tested only after its items.
void buildDisplayList(const TRenderContents &contents, TRep *rep, bool RemoveEmptyLines, TRenderList &list,
                      TSizer &sizer)
{
    TBuildListLoops loops;
    // Set when a loop starts its next element and kept until a text follows, so elements without
    // output leave no separator and none trails at the end.
    bool separatorpending = false;
    const int n = contents.Count();

    auto loopRun = [&](const QString &text, int level, bool glueprev, bool gluenext, int idx) {
        auto e = std::make_unique<TRenderListEntry>();
        e->s = text;
        // Prefix, separator and suffix of a loop take the font of the item that opened it,
        // whichever item they are written at.
        const TRenderContent *start = itemAt(contents, loops.stack[level - 1].startitem);
        const TRenderFont *font = start ? start->RenderFont(rep) : nullptr;
        if (font) font->AssignToRenderListEntry(e.get());
        e->gluetoprevious = glueprev;
        e->gluetonext = gluenext;
        e->idx = idx;
        sizer.size(*e, RemoveEmptyLines, isSuper(font), isSub(font));
        list.Add(std::move(e));
    };

    int i = 0;
    while (i < n) {
        TRenderContent *item = contents.GetItem(i);
        // Without "[ALL]" the path stands as it is, whatever loop it is in.
        const bool looped = item->infostr.contains(u"[ALL]");
        const QString expandedLoop = looped ? ExpandAllLoops(contents, i, item->infostr, rep, loops) : QString();
        const QString &expanded = looped ? expandedLoop : item->infostr;
        QString text = contentItemText(*item, expanded, rep);
        // A line break item that opens a loop as the very first item is skipped in the first
        // cycle: breaks then stand between the elements, not above the first one.
        const bool skipFirstNewline = item->newline && i == 0 && loops.depth > 0 &&
                                      loops.stack[loops.depth - 1].cycle == 1 &&
                                      expanded != u"<NEWLINE>";
        // An empty text yields no run and does not trigger a loop's prefix or separator either.
        if (!text.isEmpty() && !skipFirstNewline) {
            for (int k = 1; k <= loops.depth; ++k) {
                const TBuildListLoop &L = loops.stack[k - 1];
                // The prefix waits for the loop's first text, so a loop without output shows none.
                // Outer levels come first.
                if (!L.loophasoutput && !L.loopstyle.prefix.isEmpty()) {
                    loopRun(L.loopstyle.prefix, k, item->gluetoprevious, true, i);
                    separatorpending = false;
                }
            }
            if (loops.depth > 0 && separatorpending) {
                const TBuildListLoop &L = loops.stack[loops.depth - 1];
                if (L.loophasoutput && !L.loopstyle.separator.isEmpty()) {
                    loopRun(L.loopstyle.separator, loops.depth, true, true, i);
                    separatorpending = false;
                }
            }
            // Set only after the tests above, which need to know whether the loop had output
            // before this item.
            for (int k = 0; k < loops.depth; ++k) loops.stack[k].loophasoutput = true;
            // For a line break item the text only decided whether the break is wanted; the run
            // itself is empty. The do loop below still runs once for it.
            if (item->newline) text.clear();

            QString rest = text;
            bool first = true;
            do {
                const QString line = splitFirstLine(rest);
                auto e = std::make_unique<TRenderListEntry>();
                e->s = line;
                e->newline = !first || item->newline;
                e->gluetoprevious = item->gluetoprevious;
                e->idx = i;
                std::unique_ptr<TRenderListEntry> pre, post;
                if (e->IsPicture()) {
                    if (sizer.ahead) {
                        // The item's frame may have to be made: not on a worker.
                        sizer.failed = true;
                        return;
                    }
                    if (!item->frame) {
                        item->frame = std::make_unique<TRenderFrame>();
                        item->frame->WidthMode = smConstant;
                        item->frame->HeightMode = smConstant;
                    }
                    // An unconstrained side is taken as 40 mm.
                    e->wmm = item->frame->WidthMode == smNoConstraint ? 40 : item->frame->WidthSetup;
                    e->hmm = item->frame->HeightMode == smNoConstraint ? 40 : item->frame->HeightSetup;
                } else {
                    const TRenderFont *font = item->RenderFont(rep);
                    if (font) font->AssignToRenderListEntry(e.get());
                    // Taken before anything is added. The prefix goes to the first line only and
                    // the postfix to each line with text: "a", CR, "b" with "(" and ")" gives
                    // "(a)" and "b)".
                    const bool hasText = !e->s.isEmpty();
                    if (item->prefix.enabled && item->prefix.fontname.isEmpty() && hasText && first)
                        e->s = item->prefix.str + e->s;
                    if (item->postfix.enabled && item->postfix.fontname.isEmpty() && hasText)
                        e->s += item->postfix.str;
                    CalcUnderLinePositions(*e);
                    sizer.size(*e, RemoveEmptyLines, isSuper(font), isSub(font));
                    auto ownFont = [&](const TRenderPrefix &p, bool glueprev, bool gluenext) {
                        // Copied after e was sized and set up, so it shares item index, style and
                        // line break; only text, font, underline, glue and size are changed.
                        auto x = std::make_unique<TRenderListEntry>(*e);
                        x->s = p.str;
                        x->f_name = p.fontname;
                        x->u_start = x->u_end = 0;
                        x->gluetoprevious = x->gluetoprevious || glueprev;
                        x->gluetonext = gluenext;
                        sizer.size(*x, false, false, false, e.get());
                        return x;
                    };
                    if (item->prefix.enabled && !item->prefix.fontname.isEmpty() && hasText && first)
                        pre = ownFont(item->prefix, false, true);
                    if (item->postfix.enabled && !item->postfix.fontname.isEmpty() && hasText) {
                        post = ownFont(item->postfix, true, e->gluetonext);
                        post->newline = false;
                    }
                    if (pre) e->newline = false; // the prefix run starts the line
                }
                if (pre) list.Add(std::move(pre));
                list.Add(std::move(e));
                if (post) list.Add(std::move(post));
                first = false;
            } while (!rest.isEmpty());
        }

        ++i;
        while (loops.depth > 0) {
            QString joined;
            // The joined pieces of all open levels form the path the next item must begin with to
            // belong to the innermost loop.
            for (int k = 0; k < loops.depth; ++k) joined += loops.stack[k].infostr;
            const bool leaving = i == n || !contents.GetItem(i)->infostr.startsWith(joined);
            if (!leaving) break;
            TBuildListLoop &L = loops.stack[loops.depth - 1];
            ++L.cycle;
            if (L.cycle > L.count) {
                // Written only if a text came before it, and tied to the loop's last item, since i
                // already points past it.
                if (L.loophasoutput && !L.loopstyle.suffix.isEmpty())
                    loopRun(L.loopstyle.suffix, loops.depth, true, false, i - 1);
                // The outer loop is tested next with the same i, so it may start its next element
                // at once; the inner loop is then opened afresh with a new count.
                --loops.depth;
            } else {
                i = L.startitem;
                separatorpending = true;
                break;
            }
        }
    }
}

} // namespace

// Places the runs from the inner corner and moves those that do not fit into overflowlist, or
// removes them if there is none. Returns false only when a run would have to be split and
// splitHere is false; no run has been cut or moved by then, and a later call sets all positions
// anew.
bool CalcNewlines(const TRenderContents &contents, TRenderList &list, TRenderList *overflowlist,
                  TCanvas *canvas, double indentmm, double maxdxmm, double maxdymm, double horzdpmm, bool splitHere)
{
    if (maxdxmm < 0) return true;
    horzdpmm = orOne(horzdpmm);
    double y = 0, lineheight = 0;
    // With an indent of -5 the first line starts at 5 and the others at 0; with 5 it is the other
    // way round.
    double X = indentmm < 0 ? -indentmm : 0;
    // Where a glued run starts: directly at the end of the previous one, whereas X includes the
    // blank.
    double Xg = X;
    int lastfit = -1;
    int firstLineEnd = -1; // last run placed on the first line

    for (int i = 0; i < list.Count(); ++i) {
        TRenderListEntry *e = list.GetItem(i);
        const TRenderContent *c = itemAt(contents, e->idx);
        const TRenderAlignment align = c ? c->alignment : raLeft;
        const double tabpos = c ? c->tabpos : 0;

        // For example, with a right tab at 60 and X at 40 a run 25 wide would reach 65; it goes to
        // a new line and starts at 35.
        if ((c && c->newline) || e->newline || (align == raTabLeft && tabpos < X) ||
            (align == raTabRight && X + e->wmm > tabpos && X > kRightTabTolerance) ||
            (X + e->wmm > maxdxmm + kWidthTolerance && X > indentmm)) {
            // The height is 0 as long as the line has no runs, so a break at the very top leaves
            // no blank line.
            y += lineheight;
            X = indentmm > 0 ? indentmm : 0;
            Xg = X;
            lineheight = 0;
        }
        if (align == raTabLeft)
            X = Xg = tabpos;
        else if (align == raTabRight)
            X = Xg = std::max(0.0, tabpos - e->wmm);

        if (X + e->wmm > maxdxmm + kWidthTolerance && !e->s.isEmpty() && !e->IsPicture() && canvas) {
            if (!splitHere) return false;
            const TFontFace *face = faceOf(*e);
            const double px = e->f_size * canvas->dpiY() / 72.0;
            const qsizetype len = e->s.size();
            // n: the fewest leading characters that cross the limit (1-based count).
            qsizetype n = len;
            if (face) {
                const double scale = px / face->unitsPerEm() / horzdpmm;
                double w = 0;
                for (qsizetype k = 0; k < len; ++k) {
                    w += face->glyph(e->s[k].unicode()).advance * scale;
                    if (w + X > maxdxmm) {
                        n = k + 1;
                        break;
                    }
                }
            }
            // Cuts behind the last blank if there is one, otherwise inside the word. If the 8th
            // character of "Anna Maria" crosses the limit, n goes from 8 to 5 and the parts are
            // "Anna" and "Maria". n is at least 1, so each split shortens the rest.
            const qsizetype blank = e->s.left(n).lastIndexOf(u' ');
            if (blank >= 0) n = std::max<qsizetype>(blank + 1, 1);
            const QString tail = e->s.mid(n);
            if (!tail.isEmpty()) {
                auto copy = std::make_unique<TRenderListEntry>(*e);
                copy->s = tail;
                copy->newline = false;
                copy->gluetoprevious = false;
                copy->wmm = float(textPixels(canvas, face, *copy, copy->s) / horzdpmm);
                // Underline positions count from 1: 3 to 9 cut at n = 5 becomes 3 to 5 here and 1
                // to 4 in the tail.
                if (copy->u_start || copy->u_end) {
                    copy->u_start -= int(n);
                    copy->u_end -= int(n);
                    if (copy->u_start < 1) {
                        if (copy->u_end < 1)
                            copy->u_start = copy->u_end = 0;
                        else
                            copy->u_start = 1;
                    }
                }
                e->s = e->s.left(e->s[n - 1] == u' ' ? n - 1 : n);
                e->gluetonext = false;
                e->wmm = float(textPixels(canvas, face, *e, e->s) / horzdpmm);
                if (e->u_start > n)
                    e->u_start = e->u_end = 0;
                else if (e->u_end > n)
                    e->u_end = int(n);
                // The loop reads the count anew, so the tail is placed in the next round and split
                // again if it is still too wide.
                list.Insert(i + 1, std::move(copy));
            }
        }

        e->xmm = float(e->gluetoprevious ? Xg : X);
        e->ymm = float(y);
        if (y == 0) firstLineEnd = i;

        // Without an overflow list a picture is shrunk to the room left; with one it keeps its
        // size and may move on whole.
        if (e->IsPicture() && !overflowlist) {
            e->wmm = float(std::min<double>(e->wmm, maxdxmm));
            e->hmm = float(std::min<double>(e->hmm, maxdymm - y));
            if (e->hmm > kPictureTolerance) lastfit = i;
        } else if (y + e->hmm - kHeightTolerance <= maxdymm) {
            // Once runs have fitted, the next counts only if it directly follows: if 0 and 1 fit
            // and 2 does not, a fitting 3 leaves lastfit at 1 and moves on with 2.
            if (lastfit == -1 || lastfit == i - 1) lastfit = i;
        }
        lineheight = std::max<double>(lineheight, e->hmm);
        if (e->wmm > 0) {
            Xg = e->xmm + e->wmm;
            X = e->gluetonext ? Xg : Xg + e->wmm_space;
        }
    }

    // A box whose first line does not fit keeps it anyway: a continuation that took
    // everything would be cut again the same way, page after page.
    if (overflowlist && lastfit < 0) lastfit = firstLineEnd;

    // Taken from the end and inserted at the front, so the overflow keeps the order of the text.
    for (int i = list.Count() - 1; i > lastfit; --i) {
        auto e = list.Extract(i);
        if (overflowlist) overflowlist->Insert(0, std::move(e));
    }
    return true;
}

// Expects fresh positions from CalcNewlines and must run once on them, since each of its passes
// adds to what is there. Lines are recognised by equal ymm, so the horizontal shift has to come
// before the baselines change it.
void CalcAlignment(const TRenderContents &contents, TRenderList &list, TLayoutRep *rep)
{
    const TRenderFrame *frame = rep && rep->contents ? rep->contents->Frame(rep) : nullptr;
    const Paddings pad = paddingsOf(frame);
    const double W = (frame && rep ? rep->dx : 0) - pad.left - pad.right;
    const int n = list.Count();

    for (int i = 0; i < n;) {
        TRenderListEntry *e = list.GetItem(i);
        const TRenderContent *c = itemAt(contents, e->idx);
        if (!c || c->newline || (c->alignment != raRight && c->alignment != raCenter)) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n && list.GetItem(j + 1)->ymm == e->ymm) ++j;
        const double E = list.GetItem(j)->xmm + list.GetItem(j)->wmm;
        // With an inner width of 80 and a line ending at 50, right alignment shifts by 30 and
        // centring by 15. Runs before the first such item on the line stay where they are.
        const double shift = c->alignment == raRight ? W - E : (W - E) / 2;
        for (int k = i; k <= j; ++k) list.GetItem(k)->xmm += float(shift);
        i = j + 1;
    }

    for (int i = 0; i < n;) {
        const float y = list.GetItem(i)->ymm;
        int j = i;
        while (j < n && list.GetItem(j)->ymm == y) ++j;
        // The deepest baseline among runs with text sets the line: beside one of 4 mm, a run with
        // 3 mm moves down by 1. Pictures stay at the top.
        float B = 0;
        for (int k = i; k < j; ++k)
            if (!list.GetItem(k)->s.isEmpty()) B = std::max(B, list.GetItem(k)->baselinemm);
        for (int k = i; k < j; ++k) {
            TRenderListEntry *e = list.GetItem(k);
            if (!e->IsPicture()) e->ymm += B - e->baselinemm + e->baselineoffsetmm;
        }
        i = j;
    }

    // Added last, because the shifts above are measured inside the paddings.
    for (int i = 0; i < n; ++i) {
        list.GetItem(i)->xmm += float(pad.left);
        list.GetItem(i)->ymm += float(pad.top);
    }
}

// Lays the existing runs out again for the size the box now has. Runs that no longer fit are
// removed for good, so getting them back takes a new build.
void Reflow(const TRenderContents &contents, TLayoutRep *rep, TCanvas *canvas, double horzdpmm)
{
    if (!rep || !rep->displaylist) return;
    const TRenderFrame *frame = contents.Frame(rep);
    const Paddings pad = paddingsOf(frame);
    // The room is held at 0 or more: a negative width would make CalcNewlines return without
    // setting positions, and CalcAlignment would then shift the old ones a second time.
    CalcNewlines(contents, *rep->displaylist, nullptr, canvas, frame ? frame->Indent : 0,
                 std::max(0.0, rep->dx - pad.left - pad.right), std::max(0.0, rep->dy - pad.top - pad.bottom),
                 horzdpmm);
    CalcAlignment(contents, *rep->displaylist, rep);
}

void Calc(const TRenderContents &contents, TCanvas *canvas, double horzdpmm, double vertdpmm,
          TLayoutRep *Rep, bool RemoveEmptyLines, double maxdx, double maxdy, double &dx, double &dy,
          double forcedx, TPrebuiltList *prebuilt)
{
    dx = dy = 0;
    if (!Rep) return;
    horzdpmm = orOne(horzdpmm);
    vertdpmm = orOne(vertdpmm);
    const TRenderFrame *frame;
    std::unique_ptr<TRenderList> list;
    // A continuation already holds its runs, cut from the base box; building it from the contents
    // would repeat the whole text. Its frame is chosen by the base rep.
    if (auto *ov = dynamic_cast<TOverflowRep *>(Rep)) {
        frame = contents.Frame(ov->baserep);
        list = std::move(Rep->displaylist);
        if (!list) list = std::make_unique<TRenderList>();
    } else {
        Rep->displaylist.reset();
        // The new list contains the complete text again, including what the old continuation had
        // taken over.
        delete Rep->overflow; // a new continuation is made when needed
        Rep->overflow = nullptr;
        frame = contents.Frame(Rep);
        if (prebuilt && prebuilt->list) {
            // Sized here, in the order the build on this thread would have taken.
            for (const TPrebuiltList::Sizing &z : prebuilt->sizing) {
                CalcTextSize(*z.entry, canvas, horzdpmm, vertdpmm, z.removeEmptyLines, z.superscript, z.subscript);
                // The run that lends its blank was recorded earlier, so its own size is set by
                // now.
                if (z.spaceof) z.entry->wmm_space = z.spaceof->wmm_space;
            }
            list = std::move(prebuilt->list);
            prebuilt->sizing.clear();
        } else {
            list = std::make_unique<TRenderList>();
            BuildDisplayList(contents, canvas, Rep, RemoveEmptyLines, *list, horzdpmm, vertdpmm);
        }
    }
    const Paddings pad = paddingsOf(frame);
    // A limit of 0 means unlimited. With maxdx 60, paddings of 2 and a frame width of 50, the text
    // gets min(56, 46) = 46 mm.
    double wl = maxdx == 0 ? double(INT_MAX) : (maxdx - pad.left - pad.right) * horzdpmm;
    if (frame && frame->WidthMode != smNoConstraint)
        wl = std::min(wl, (frame->WidthSetup - pad.left - pad.right) * horzdpmm);
    const double hl = maxdy == 0 ? double(INT_MAX) : (maxdy - pad.top - pad.bottom) * vertdpmm;

    auto overflow = std::make_unique<TRenderList>();
    CalcNewlines(contents, *list, overflow.get(), canvas, frame ? frame->Indent : 0, wl / horzdpmm,
                 hl / vertdpmm, horzdpmm);
    if (overflow->Count() > 0) {
        auto *ov = new TOverflowRep(Rep, std::move(overflow));
        if (Rep->parentlist) {
            const qsizetype at = Rep->parentlist->indexOf(Rep);
            // Directly behind its box, so that the list keeps the order of the text.
            if (at >= 0) Rep->parentlist->insert(at + 1, ov);
        }
    }

    giveLaidOutList(Rep, std::move(list), pad, forcedx, dx, dy);
    // Must follow giveLaidOutList, as right and centred lines are aligned to the width just stored
    // in the box.
    CalcAlignment(contents, *Rep->displaylist, Rep);
}

// Refuses boxes that already have a list or continuation, and lists with runs still to be sized.
// On false the box is unchanged and prebuilt keeps its list, so Calc can go on from there.
bool CalcAhead(const TRenderContents &contents, TCanvas *canvas, double horzdpmm, double vertdpmm,
               TLayoutRep *Rep, double maxdx, double maxdy, double forcedx, TPrebuiltList &prebuilt)
{
    // As Calc with a prebuilt list; a frame by condition would be chosen through the
    // contents' shared cache.
    if (!Rep || !prebuilt.list || !prebuilt.sizing.empty() || contents.conditionalframes || Rep->displaylist ||
        Rep->overflow || dynamic_cast<TOverflowRep *>(Rep))
        return false;
    horzdpmm = orOne(horzdpmm);
    vertdpmm = orOne(vertdpmm);
    const TRenderFrame *frame = contents.basicframe.get();
    const Paddings pad = paddingsOf(frame);
    double wl = maxdx == 0 ? double(INT_MAX) : (maxdx - pad.left - pad.right) * horzdpmm;
    if (frame && frame->WidthMode != smNoConstraint)
        wl = std::min(wl, (frame->WidthSetup - pad.left - pad.right) * horzdpmm);
    const double hl = maxdy == 0 ? double(INT_MAX) : (maxdy - pad.top - pad.bottom) * vertdpmm;
    TRenderList &list = *prebuilt.list;
    auto overflow = std::make_unique<TRenderList>();
    // Splitting is turned off here; a run too wide for its line ends the attempt.
    if (!CalcNewlines(contents, list, overflow.get(), canvas, frame ? frame->Indent : 0, wl / horzdpmm,
                      hl / vertdpmm, horzdpmm, false))
        return false;
    double dx = 0, dy = 0;
    giveLaidOutList(Rep, std::move(prebuilt.list), pad, forcedx, dx, dy);
    CalcAlignment(contents, *Rep->displaylist, Rep);
    // The runs left over are only handed on; no TOverflowRep is made and the parent list is not
    // changed here, unlike in Calc.
    if (overflow->Count() > 0) prebuilt.overflow = std::move(overflow);
    prebuilt.laidOut = true;
    prebuilt.maxdx = maxdx;
    prebuilt.maxdy = maxdy;
    // Kept separately, because the box's own dx may be the forced width.
    prebuilt.dx = dx;
    return true;
}

// Gives a box that already has its size its list back, without changing dx, dy or the
// continuation.
void NeedDisplayList(const TRenderContents &contents, TCanvas *canvas, double horzdpmm,
                     double vertdpmm, double /*zoom*/, TLayoutRep *Rep, bool RemoveEmptyLines)
{
    if (!Rep || Rep->displaylist) return;
    const TRenderFrame *frame = contents.Frame(Rep);
    const Paddings pad = paddingsOf(frame);
    auto list = std::make_unique<TRenderList>();
    BuildDisplayList(contents, canvas, Rep, RemoveEmptyLines, *list, horzdpmm, vertdpmm);
    // Passed instead of nullptr so that the cut follows the same rules as in Calc: a first line
    // that is too high stays and pictures are not shrunk. Its runs are then discarded.
    TRenderList dropped;
    CalcNewlines(contents, *list, &dropped, canvas, frame ? frame->Indent : 0,
                 Rep->dx - pad.left - pad.right, Rep->dy - pad.top - pad.bottom, horzdpmm);
    CalcAlignment(contents, *list, Rep);
    Rep->displaylist = std::move(list);
}

// Turns the point back into the box's own axes around its corner and compares it with the runs. At
// 90 degrees lx is -dyp and ly is dxp, so a point with dyp -10 lies 10 along the text.
TRenderContent *ContentsAt(const TRenderContents &contents, double px, double py, TLayoutRep *rep)
{
    if (!rep || !rep->displaylist) return nullptr;
    const double a = rep->angledeg * M_PI / 180.0;
    const double dxp = px - rep->posx, dyp = py - rep->posy;
    const double lx = std::cos(a) * dxp - std::sin(a) * dyp;
    const double ly = std::cos(a) * dyp + std::sin(a) * dxp;
    const TRenderList &l = *rep->displaylist;
    for (int i = 0; i < l.Count(); ++i) {
        const TRenderListEntry *e = l.GetItem(i);
        // Edges count as inside, so on a shared edge the earlier run wins. A hit on a run without
        // a valid item ends the search with nullptr.
        if (e->xmm <= lx && lx <= e->xmm + e->wmm && e->ymm <= ly && ly <= e->ymm + e->hmm)
            return e->idx >= 0 && e->idx < contents.Count() ? contents.GetItem(e->idx) : nullptr;
    }
    return nullptr;
}
